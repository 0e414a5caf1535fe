import { startPage } from "../shared/startPage";
import "./workspace.css";

void startPage("settings-window", () => import("./view"));
