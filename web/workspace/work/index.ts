// What the work pages (Today, End of day, All tasks, Projects) share.
export { useWorkSnapshot, focusEndOf, focusEndText, sameFocusEnd, type WorkSnapshotState } from "./useWorkSnapshot";
export { projectDeleteRequest, taskDeleteRequest, tasksDeleteRequest, BACKUP_NOTICE } from "./deleteInfo";
export { projectNote, projectTone, projectTones, type ProjectTone } from "./projectNote";
export { ProgressLine, percentDone } from "./ProgressLine";
export { commandLineActions, commandRunner, type CommandLine } from "./commandLine";
export { CardHead, IconButton, ImportantChip, NoticeLine, Pager, ProjectChip } from "./pieces";
export { useSyncBusy } from "./useSyncBusy";
export { composed, taskWord } from "./words";
