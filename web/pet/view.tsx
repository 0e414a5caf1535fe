import { showRoot } from "../shared/showRoot";
import { PetWindow } from "./frame/PetWindow";
import { prefetchRobot } from "./robot/CharacterStage";

// The robot's 3D chunk comes while the page waits for the program's first answers.
prefetchRobot();

export function showPage(element: HTMLElement): void {
  showRoot(element, <PetWindow />);
}
