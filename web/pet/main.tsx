import { startPage } from "../shared/startPage";
import { watchCadence } from "./robot/cadence";
import "./pet.css";

watchCadence(document);
// The program finishes its start after this page's load: the view comes after it.
void startPage("pet-window", () => import("./view"), { viewAfterLoad: true });
