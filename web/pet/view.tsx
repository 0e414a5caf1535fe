import { showRoot } from "../shared/showRoot";
import { PetWindow } from "./frame/PetWindow";

export function showPage(element: HTMLElement): void {
  showRoot(element, <PetWindow />);
}
