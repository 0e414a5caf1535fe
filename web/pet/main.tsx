import { startPage } from "../shared/startPage";
import { PetWindow } from "./frame/PetWindow";
import { watchCadence } from "./robot/cadence";
import "./pet.css";

watchCadence(document);
void startPage("pet-window", () => <PetWindow />);
