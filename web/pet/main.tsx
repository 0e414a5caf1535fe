// The pet page's entry: only what the document needs before its load. Nilo's
// still picture is in the document itself; the page's start (theme, language,
// platform, then the view) and its shared code (React, every language's
// words) come after the load, as the view does: compiling them before
// would hold the load, and with it the program's own start, while nothing of
// theirs is drawn before the view.
import { documentLoaded } from "../shared/documentLoaded";
import { tabRoundThePage } from "../shared/tabCycle";
import { watchCadence } from "./robot/cadence";
import { replaceStillPictureWhenDrawn } from "./stillPicture";
// The page's style sheets stay in the document's head, as its first frame
// (the transparent page and the still picture on it) needs them.
import "../shared/appearance.css";
import "./pet.css";

document.body.classList.add("pet-window");
watchCadence(document);
// The view comes after the load; until it has drawn the robot, the
// document's still picture of Nilo stands in for him.
replaceStillPictureWhenDrawn(document);
// Tab from the page's last control goes round to its first (and Shift+Tab back),
// never to the body, where a key press would reach nothing.
tabRoundThePage();

// The program finishes its start after this page's load: the page's start comes after it.
void documentLoaded()
  .then(() => import("../shared/startPage"))
  .then(({ startPage }) => startPage("pet-window", () => import("./view"), { viewAfterLoad: true }));
