// Nilo's still picture: pet.html draws him at rest where the robot stands
// (#nilo-still), so the window shows him from its first frame, long before
// the page's view and the robot's own drawing have come.
import { ROBOT_DRAWN_EVENT } from "./robot/stage";

/** Takes the still picture away in the frame that first shows the robot drawn. */
export function replaceStillPictureWhenDrawn(doc: Document = document): void {
  doc.addEventListener(ROBOT_DRAWN_EVENT, () => doc.getElementById("nilo-still")?.remove(), { once: true });
}
