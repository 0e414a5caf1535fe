import { showRoot } from "../shared/showRoot";
import { DraftsProvider } from "./frame/DraftsProvider";
import { WorkspaceApp } from "./frame/WorkspaceApp";

export function showPage(element: HTMLElement): void {
  showRoot(
    element,
    <DraftsProvider>
      <WorkspaceApp />
    </DraftsProvider>,
  );
}
