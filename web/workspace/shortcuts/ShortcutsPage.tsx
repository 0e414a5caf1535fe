import { useState, type KeyboardEvent } from "react";
import { ActionButton, ErrorRow, SettingRow, SettingsSection, WorkspacePage } from "../controls";
import { api, translate, useLiveQuery, type Prefs } from "../../shared";
import type { StatusMessage } from "../frame/statusLine";
import { captureCombination, hasDuplicate, tooManyKeys } from "./shortcutKeys";

type Action = "quickAdd" | "today" | "tasks" | "projects" | "notes" | "sticky" | "general";

const rows: { action: Action; label: string; fallback: string }[] = [
  { action: "quickAdd", label: "Quick add shortcut", fallback: "Ctrl+Shift+Space" },
  { action: "today", label: "Today", fallback: "Ctrl+Alt+D" },
  { action: "tasks", label: "Tasks", fallback: "Ctrl+Alt+T" },
  { action: "projects", label: "Projects", fallback: "Ctrl+Alt+P" },
  { action: "notes", label: "Notes", fallback: "Ctrl+Alt+N" },
  { action: "sticky", label: "New sticky note", fallback: "Ctrl+Alt+K" },
  { action: "general", label: "Appearance & startup", fallback: "Ctrl+Alt+S" },
];

type ShortcutPrefs = Pick<Prefs, "shortcut" | "navigationShortcuts">;

const prefsScope = ["prefs"];
const prefsQuery = (): Promise<ShortcutPrefs> => api.prefsGet();
const unavailableQuery = (): Promise<string[]> => api.shortcutsUnavailable();

const valueOf = (prefs: ShortcutPrefs, action: Action) =>
  action === "quickAdd" ? (prefs.shortcut ?? "") : (prefs.navigationShortcuts?.[action] ?? "");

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
  if (error) return <ErrorRow error={error} retry={refresh} />;
  if (!prefs) return null;

  const save = async (action: Action, value: string) => {
    const fresh = await api.prefsGet();
    const patch: Partial<ShortcutPrefs> =
      action === "quickAdd"
        ? { shortcut: value }
        : { navigationShortcuts: { ...(fresh.navigationShortcuts ?? {}), [action]: value } };
    const merged = { ...fresh, ...patch };
    if (hasDuplicate(merged.shortcut ?? "", merged.navigationShortcuts ?? {}))
      throw "that shortcut is already assigned to another action";
    await api.prefsSet(patch);
    notify({ text: value ? translate("Shortcut is now {0}", [value]) : translate("Shortcut disabled") });
  };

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
                ? translate("Unavailable: another app may be using these keys. Choose a different shortcut.")
                : undefined
            }
            control={(id) => (
              <ShortcutField
                id={id}
                value={valueOf(prefs, row.action)}
                fallback={row.fallback}
                canDisable={row.action !== "quickAdd"}
                save={(value) => save(row.action, value)}
                fail={fail}
              />
            )}
          />
        ))}
      </SettingsSection>
    </WorkspacePage>
  );
}

function ShortcutField({
  id,
  value,
  fallback,
  canDisable,
  save,
  fail,
}: {
  id: string;
  value: string;
  fallback: string;
  canDisable: boolean;
  save: (value: string) => Promise<void>;
  fail: (failure: unknown) => void;
}) {
  const [capturing, setCapturing] = useState(false);
  const [saving, setSaving] = useState(false);

  const store = (next: string) => {
    setCapturing(false);
    if (next === value || saving) return;
    setSaving(true);
    save(next)
      .catch(fail)
      .finally(() => setSaving(false));
  };

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (!capturing) return;
    if (e.key === "Tab") {
      setCapturing(false);
      return;
    }
    e.preventDefault();
    e.stopPropagation();
    if (e.key === "Escape") {
      setCapturing(false);
      return;
    }
    if (tooManyKeys(e)) {
      fail("Use at most three keys for a shortcut.");
      return;
    }
    const combination = captureCombination(e);
    if (combination && !e.repeat) store(combination);
  };

  const shown = value || translate("Off");
  return (
    <div className="shortcut-field">
      <button
        id={id}
        type="button"
        className={`key-box shortcut-key${capturing ? " is-capturing" : ""}`}
        aria-label={
          capturing
            ? translate("Press the new shortcut, or Esc to cancel")
            : translate("Shortcut {0}. Click to change", [shown])
        }
        disabled={saving}
        onClick={() => setCapturing(true)}
        onBlur={() => setCapturing(false)}
        onKeyDown={onKeyDown}
      >
        {capturing ? translate("Press keys…") : shown}
      </button>
      {!capturing && value !== fallback ? (
        <ActionButton disabled={saving} onClick={() => store(fallback)}>
          {translate("Reset")}
        </ActionButton>
      ) : null}
      {!capturing && canDisable && value ? (
        <ActionButton disabled={saving} onClick={() => store("")}>
          {translate("Disable")}
        </ActionButton>
      ) : null}
    </div>
  );
}
