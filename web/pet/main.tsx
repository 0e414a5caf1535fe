import { startPage } from "../shared/startPage";
import { PetWindow } from "./frame/PetWindow";
import "./pet.css";

void startPage("pet-window", () => <PetWindow />);
