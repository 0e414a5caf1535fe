// The workspace's pages, as the address after "#" names them.

export const workspacePages = [
  { id: "today", label: "Today", icon: "sun", hint: "What you’ll do today", menu: true },
  { id: "review", label: "End of day", icon: "moon", hint: "Close the day, note for tomorrow", menu: false },
  { id: "tasks", label: "All tasks", icon: "list", hint: "Everything you need to do", menu: true },
  { id: "projects", label: "Projects", icon: "folder", hint: "Tasks grouped by a bigger goal", menu: true },
  { id: "notes", label: "Notes", icon: "note", hint: "Ideas, checklists, sticky notes", menu: true },
  { id: "reminders", label: "Reminders", icon: "bell", hint: "Nilo nudges you at a set time", menu: true },
  { id: "report", label: "Report", icon: "chart", hint: "Your breaks and focus time", menu: true },
] as const;

export const supportPages = [
  { id: "about", label: "Help & about", icon: "help", hint: "How to use {0}, and about this app." },
  {
    id: "contact",
    label: "Contact us",
    icon: "mail",
    hint: "Found a problem, or want something new? Tell us. We read every message.",
  },
] as const;

export const settingsSections = [
  { id: "breaks", label: "Breaks & timing", icon: "drop" },
  { id: "hours", label: "Working hours", icon: "briefcase" },
  { id: "quiet", label: "Reminders & quiet mode", icon: "moon" },
  { id: "personality", label: "Personality & voice", icon: "smile" },
  { id: "shortcuts", label: "Keyboard shortcuts", icon: "sliders" },
  { id: "general", label: "Appearance & startup", icon: "gear" },
  { id: "privacy", label: "Privacy & data", icon: "shield" },
] as const;

export type WorkspacePageId = (typeof workspacePages)[number]["id"];
export type SupportPageId = (typeof supportPages)[number]["id"];
export type SettingsSectionId = (typeof settingsSections)[number]["id"];
export type PageId = WorkspacePageId | SupportPageId | SettingsSectionId;

/** The robot's name, which fills {0} wherever a frame text names it. */
export const ROBOT_NAME = "Nilo";

// Older addresses that the native side and earlier versions still open.
const aliases: Readonly<Record<string, PageId>> = { nudges: "breaks", work: "tasks" };

const known = new Set<string>([...workspacePages, ...supportPages, ...settingsSections].map((p) => p.id));

export function isSettingsSection(id: PageId): id is SettingsSectionId {
  return settingsSections.some((s) => s.id === id);
}

/** The page an address's "#" part names; anything unknown shows Today. */
export function pageFromHashText(hash: string): PageId {
  const text = hash.startsWith("#") ? hash.slice(1) : hash;
  if (Object.prototype.hasOwnProperty.call(aliases, text)) return aliases[text];
  return known.has(text) ? (text as PageId) : "today";
}

export function pageFromHash(): PageId {
  return pageFromHashText(window.location.hash);
}

export function pageLabel(id: PageId): string {
  return [...workspacePages, ...supportPages, ...settingsSections].find((p) => p.id === id)!.label;
}

/** Switches the page by its id through the address, which the frame follows. */
export function navigate(page: PageId): void {
  if (window.location.hash !== `#${page}`) window.location.hash = page;
}
