// The shared page modules the workspace builds on, in one import.
export {
  api,
  errorText,
  eventNames,
  fillPlaceholders,
  formatDate,
  getLanguage,
  Icon,
  retranslate,
  subscribeEvent,
  translate,
  useLiveQuery,
} from "../../shared";
export type { Prefs } from "../../shared/api";
export { applyAppearance, useLanguage } from "../../shared/appearance";
