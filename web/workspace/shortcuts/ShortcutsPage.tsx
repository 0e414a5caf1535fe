import {
  ErrorRow,
  saveShortcut,
  SettingRow,
  SettingsSection,
  ShortcutField,
  shortcutDefaults,
  shortcutOf,
  WorkspacePage,
  type ShortcutAction,
  type ShortcutPrefs,
} from "../controls";
import { api, translate, useLiveQuery } from "../../shared";
import type { StatusMessage } from "../frame/statusLine";

const rows: { action: ShortcutAction; label: string }[] = [
  { action: "quickAdd", label: "Quick add shortcut" },
  { action: "today", label: "Today" },
  { action: "tasks", label: "Tasks" },
  { action: "projects", label: "Projects" },
  { action: "notes", label: "Notes" },
  { action: "sticky", label: "New sticky note" },
  { action: "general", label: "Appearance & startup" },
];

const prefsScope = ["prefs"];
const prefsQuery = (): Promise<ShortcutPrefs> => api.prefsGet();
const unavailableQuery = (): Promise<string[]> => api.shortcutsUnavailable();
const limitQuery = (): Promise<string | null> => api.shortcutsLimit();

/** Keyboard shortcuts: one field per action; a new combination is checked here before it is sent. */
export function ShortcutsPage({
  notify,
  fail,
}: {
  notify: (message: StatusMessage) => void;
  fail: (failure: unknown) => void;
}) {
  const [prefs, refresh, error] = useLiveQuery(prefsQuery, prefsScope);
  // The page never shows the refusal of this list: without it no row is marked.
  const [unavailable] = useLiveQuery(unavailableQuery, prefsScope);
  const [limit] = useLiveQuery(limitQuery, prefsScope);
  if (error) return <ErrorRow error={error} retry={refresh} />;
  if (!prefs) return null;
  // Why a marked row cannot be used: the desktop's own limit where it names one.
  const unavailableText =
    limit === "wayland"
      ? translate("Unavailable in a Wayland session: these keys reach Nilo only while the active window is an X11 app.")
      : translate("Unavailable: another app may be using these keys. Choose a different shortcut.");

  return (
    <WorkspacePage
      title={translate("Keyboard shortcuts")}
      description={translate("Open Nilo directly from any app. Click a shortcut, then press your new keys.")}
    >
      <SettingsSection
        title={translate("Your shortcuts")}
        description={translate(
          "Use up to three keys: Ctrl or Alt with a letter, number, Space or F1–F12. Esc cancels. Each combination can only have one action.",
        )}
        footer={
          <p className="shortcuts-note">
            {translate(
              "If another app owns a combination, choose different keys. Shortcuts work while Nilo is running.",
            )}
          </p>
        }
      >
        {rows.map((row) => (
          <SettingRow
            key={row.action}
            label={translate(row.label)}
            description={
              Array.isArray(unavailable) && unavailable.includes(row.action)
                ? unavailableText
                : undefined
            }
            control={(id) => (
              <ShortcutField
                id={id}
                value={shortcutOf(prefs, row.action)}
                fallback={shortcutDefaults[row.action]}
                canDisable={row.action !== "quickAdd"}
                save={(value) => saveShortcut(row.action, value, notify)}
                fail={fail}
              />
            )}
          />
        ))}
      </SettingsSection>
    </WorkspacePage>
  );
}
