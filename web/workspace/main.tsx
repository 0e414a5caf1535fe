import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./lib/tokens.css";
import "./workspace.css";
import { DraftsProvider } from "./frame/DraftsProvider";
import { WorkspaceApp } from "./frame/WorkspaceApp";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <DraftsProvider>
      <WorkspaceApp />
    </DraftsProvider>
  </StrictMode>,
);
