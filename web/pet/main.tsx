import { startPage } from "../shared/startPage";
import { wrapTab } from "../shared/tabCycle";
import { watchCadence } from "./robot/cadence";
import { replaceStillPictureWhenDrawn } from "./stillPicture";
import "./pet.css";

watchCadence(document);
// The view comes after the load; until it has drawn the robot, the
// document's still picture of Nilo stands in for him.
replaceStillPictureWhenDrawn(document);
// Tab from the page's last control goes round to its first (and Shift+Tab back),
// never to the body, where a key press would reach nothing. A dialog inside
// keeps its own round and marks the key as handled.
document.addEventListener("keydown", (event) => {
  if (document.activeElement && document.activeElement !== document.body) wrapTab(document.body, event);
});
// The program finishes its start after this page's load: the view comes after it.
void startPage("pet-window", () => import("./view"), { viewAfterLoad: true });
