export { ActionButton } from "./ActionButton";
export { ErrorRow } from "./ErrorRow";
export { SectionBody, SettingRow, SettingsSection, WorkspacePage } from "./layout";
export { MoodLogo, type Mood } from "./MoodLogo";
export { Select, type SelectOption } from "./Select";
export { ThemeSwitch } from "./ThemeSwitch";
export { Toast } from "./Toast";
export { Toggle } from "./Toggle";
export { ProjectSelect } from "./ProjectSelect";
