// The shortcut field: click it, press the new combination, and it is stored.
// The Keyboard shortcuts page holds one per action; the Reminders page holds
// the quick-add one. Both save through saveShortcut, so both refuse alike.
import { useState, type KeyboardEvent } from "react";
import { api, translate, type Prefs } from "../../shared";
import { ActionButton } from "./ActionButton";
import { captureCombination, hasDuplicate, tooManyKeys } from "./shortcutKeys";

export type ShortcutAction = "quickAdd" | "today" | "tasks" | "projects" | "notes" | "sticky" | "general";

/** What each action starts with, and what Reset puts back. */
export const shortcutDefaults: Readonly<Record<ShortcutAction, string>> = {
  quickAdd: "Ctrl+Shift+Space",
  today: "Ctrl+Alt+D",
  tasks: "Ctrl+Alt+T",
  projects: "Ctrl+Alt+P",
  notes: "Ctrl+Alt+N",
  sticky: "Ctrl+Alt+K",
  general: "Ctrl+Alt+S",
};

export type ShortcutPrefs = Pick<Prefs, "shortcut" | "navigationShortcuts">;

export const shortcutOf = (prefs: ShortcutPrefs, action: ShortcutAction): string =>
  action === "quickAdd" ? (prefs.shortcut ?? "") : (prefs.navigationShortcuts?.[action] ?? "");

/**
 * Stores one action's combination (empty: none). The settings are read afresh,
 * so a change made in another window since this one loaded is kept, and the
 * duplicate is found here before anything is sent.
 */
export async function saveShortcut(action: ShortcutAction, value: string, notify: (message: { text: string }) => void): Promise<void> {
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
}

export function ShortcutField({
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
