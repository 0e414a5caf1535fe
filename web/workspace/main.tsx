import { startPage } from "../shared/startPage";
import "./workspace.css";
import { DraftsProvider } from "./frame/DraftsProvider";
import { WorkspaceApp } from "./frame/WorkspaceApp";

void startPage("settings-window", () => (
  <DraftsProvider>
    <WorkspaceApp />
  </DraftsProvider>
));
