import { startPage } from "../shared/startPage";
import "./controls.css";
import "./workspace.css";

void startPage("settings-window", () => import("./view"));
