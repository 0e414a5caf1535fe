import { startPage } from "../shared/startPage";
import { watchCadence } from "./robot/cadence";
import "./pet.css";

watchCadence(document);
void startPage("pet-window", () => import("./view"));
