import { startPage } from "../shared/startPage";
import { tabRoundThePage } from "../shared/tabCycle";
import "./controls.css";
import "./workspace.css";

// Tab from a page's last control goes round to "Skip to content" (and Shift+Tab
// back), never to the body, where a key press would reach nothing.
tabRoundThePage();
void startPage("settings-window", () => import("./view"));
