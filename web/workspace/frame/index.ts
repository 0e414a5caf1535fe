// What the pages of the workspace use of the frame.
export { DraftsProvider, useDrafts, usePageTree, type Drafts } from "./DraftsProvider";
export { navigate, pageFromHash, ROBOT_NAME, settingsSections, supportPages, workspacePages, type PageId } from "./pages";
export { usePageMemory } from "./pageMemory";
export type { FrameProps } from "./routes";
export type { StatusMessage } from "./statusLine";
export { WorkspaceApp } from "./WorkspaceApp";
