// The shared front-end foundation in one import.
export { api, DATE_RANGE_TEXT, errorText, invokeCommand, isDesktop, type Api, type Args, type NoteCreateOptions } from "./api";
export * from "./records";
export { eventNames, listenEvent, subscribeEvent, type EventName, type Handler, type Remover } from "./events";
export { subscribeAll, type SubscriptionBundle } from "./subscriptions";
export { useLiveQuery } from "./useLiveQuery";
export { useLatest } from "./useLatest";
export { changeSignal, type ChangeSignal } from "./changeSignal";
export {
  englishKeyOf,
  fillPlaceholders,
  formatDate,
  getLanguage,
  rememberRendering,
  retranslate,
  setLanguage,
  subscribeLanguage,
  textRenderer,
  translate,
  type Language,
} from "./i18n";
export { Icon, iconPaths, type IconName } from "./icons";
export { giveFocusBack, noteColors, startWindowDrag, type NoteColor } from "./helpers";
export { applyAppearance, useLanguage } from "./appearance";
export { getPlatform, signInText, systemText, type SignInText, type SystemText } from "./platform";
export * from "./day";
export { clockTimeText, durationFieldValue, minutesText, parseDurationInput, readNumber, unitMinutes, type DurationUnit } from "./durations";
export {
  backupNotice,
  ConfirmDeleteDialog,
  reminderDeleteRequest,
  reminderEffectiveTime,
  useConfirmDelete,
  type DeleteRequest,
} from "./confirmDelete";
export { draftSender } from "./drafts";
