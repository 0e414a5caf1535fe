// Reminders: add with a form, see every active one in time order, edit, delete,
// and the reminder options.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  ActionButton,
  DurationInput,
  ErrorRow,
  saveShortcut,
  SettingRow,
  SettingsSection,
  ShortcutField,
  shortcutDefaults,
  WorkspacePage,
} from "../controls";
import {
  api,
  Icon,
  minutesText,
  reminderDeleteRequest,
  translate,
  useConfirmDelete,
  useLiveQuery,
  type Prefs,
  type Reminder,
  type RepeatRule,
} from "../../shared";
import { ROBOT_NAME } from "../frame/pages";
import type { StatusMessage } from "../frame/statusLine";
import { ReminderForm } from "./ReminderForm";
import { editDue, nextFullHour, reminderLine, sortReminders } from "./reminderForm";
import "./reminders.css";

const remindersScope = ["reminders"];
const prefsScope = ["prefs"];
const remindersQuery = () => api.remindersActive();
const prefsQuery = (): Promise<Prefs> => api.prefsGet();

export type RemindersPageProps = {
  notify: (message: StatusMessage) => void;
  fail: (failure: unknown) => void;
};

export function RemindersPage({ notify, fail }: RemindersPageProps) {
  const [reminders, refreshReminders, remindersError] = useLiveQuery(remindersQuery, remindersScope);
  const [prefs, refreshPrefs, prefsError] = useLiveQuery(prefsQuery, prefsScope);
  const [editing, setEditing] = useState<string | null>(null);
  const list = useRef<HTMLElement>(null);
  const upcoming = useRef<HTMLHeadingElement>(null);
  // Where the focus goes once the list has drawn: back to a row's Edit after an
  // edit ends, or to the list's heading once the question is closed and the
  // deleted row has left the list.
  // Kept until the focus could move; each new wish is one more turn of the effect below.
  const focusAfter = useRef<{ edit: string } | { deleted: string } | null>(null);
  const [focusTurn, setFocusTurn] = useState(0);
  const setFocusAfter = (wish: { edit: string } | { deleted: string }) => {
    focusAfter.current = wish;
    setFocusTurn((n) => n + 1);
  };
  const endEdit = (id: string) => {
    setEditing(null);
    setFocusAfter({ edit: id });
  };
  const [formKey, setFormKey] = useState(0);
  const [dialog, confirmDelete] = useConfirmDelete();
  useEffect(() => {
    const wish = focusAfter.current;
    if (wish === null) return;
    if ("edit" in wish) {
      if (editing !== null) return;
      list.current?.querySelector<HTMLElement>(`[data-edit="${CSS.escape(wish.edit)}"]`)?.focus();
    } else {
      if (dialog || reminders?.some((r) => r.id === wish.deleted)) return;
      upcoming.current?.focus();
    }
    focusAfter.current = null;
  }, [focusTurn, editing, dialog, reminders]);

  const retry = useCallback(() => {
    refreshReminders();
    refreshPrefs();
  }, [refreshReminders, refreshPrefs]);

  const add = (text: string, due: string, rule: RepeatRule | null) =>
    api.reminderCreate(text, due, rule).then(() => {
      setFormKey((k) => k + 1);
      notify({ text: translate("Reminder added") });
    }, fail);

  const update = (id: string) => (text: string, due: string, rule: RepeatRule | null) =>
    api.reminderUpdate(id, text, due, rule).then(() => {
      endEdit(id);
      notify({ text: translate("Reminder saved") });
    }, fail);

  const remove = (r: Reminder) =>
    confirmDelete(
      reminderDeleteRequest(r, new Date(), () =>
        api.reminderDelete(r.id).then(() => {
          setFocusAfter({ deleted: r.id });
          notify({ text: translate("Reminder deleted") });
        }, fail),
      ),
    );

  const savePrefs = (patch: Partial<Prefs>, done?: () => void) => {
    api.prefsSet(patch).then(() => done?.(), fail);
  };

  const sorted = reminders ? sortReminders(reminders) : null;
  const now = new Date();
  const shortcut = prefs?.shortcut || shortcutDefaults.quickAdd;

  return (
    <>
      {dialog}
      <WorkspacePage
        className="reminders-page"
        title={translate("Reminders")}
        description={translate(
          "{0} shows each reminder at its time, with Done, Snooze and Later. Reminders come even when health breaks are paused.",
          [ROBOT_NAME],
        )}
      >
        <ErrorRow error={remindersError ?? prefsError} retry={retry} />
        <SettingsSection
          title={translate("New reminder")}
          description={translate("Faster: press {0} in any app and type, like “call mom at 5 pm” or “water every hour”.", [shortcut])}
        >
          <div className="reminder-form-wrap">
            <ReminderForm
              key={formKey}
              initial={{ text: "", due: nextFullHour(now), repeat: null }}
              onSave={add}
              saveLabel={translate("Add reminder")}
            />
          </div>
        </SettingsSection>
        <section className="settings-section" aria-labelledby="reminders-upcoming" ref={list}>
          <h2 id="reminders-upcoming" className="section-title" ref={upcoming} tabIndex={-1}>
            {sorted && sorted.length > 0 ? translate("Upcoming ({0})", [sorted.length]) : translate("Upcoming")}
          </h2>
          {sorted ? (
            sorted.length === 0 ? (
              <p className="reminders-empty">{translate("No reminders yet. Add one above.")}</p>
            ) : (
              <ul className="section-card reminder-list">
                {sorted.map((r) =>
                  editing === r.id ? (
                    <li key={r.id} className="reminder-row is-editing">
                      <ReminderForm
                        initial={{ text: r.text, due: editDue(r), repeat: r.repeat }}
                        onSave={update(r.id)}
                        onCancel={() => endEdit(r.id)}
                        saveLabel={translate("Save")}
                        autoFocus
                      />
                    </li>
                  ) : (
                    <li key={r.id} className="reminder-row">
                      <span className="reminder-icon" aria-hidden="true">
                        <Icon name={r.repeat ? "clock" : "bell"} size={16} />
                      </span>
                      <span className="reminder-texts">
                        <span className="reminder-title" title={r.text}>
                          {r.text}
                        </span>
                        <span className="reminder-when-line">{reminderLine(r, now)}</span>
                      </span>
                      <button type="button" className="action-button" data-edit={r.id} onClick={() => setEditing(r.id)}>
                        {translate("Edit")}
                      </button>
                      <ActionButton danger onClick={() => remove(r)}>
                        {translate("Delete")}
                      </ActionButton>
                    </li>
                  ),
                )}
              </ul>
            )
          ) : null}
        </section>
        {prefs ? (
          <SettingsSection title={translate("Options")}>
            <SettingRow
              label={translate("Snooze length")}
              description={translate("How long Snooze waits before the reminder comes back. Any time from 5 minutes to 2 hours.")}
              control={(id) => (
                <DurationInput
                  id={id}
                  label={translate("Snooze length")}
                  minutes={prefs.snoozeMinutes}
                  min={5}
                  max={120}
                  units={["minutes", "hours"]}
                  onChange={(minutes) =>
                    savePrefs({ snoozeMinutes: minutes }, () => notify({ text: translate("Snooze is now {0}", [minutesText(minutes)]) }))
                  }
                />
              )}
            />
            <SettingRow
              label={translate("Time when none is given")}
              description={translate("Used when you type a day without a time, like “tomorrow pay rent”.")}
              control={(id) => (
                <input
                  id={id}
                  type="time"
                  className="field time-field"
                  value={prefs.defaultTime}
                  onChange={(e) => {
                    if (e.target.value !== "") savePrefs({ defaultTime: e.target.value });
                  }}
                />
              )}
            />
            <SettingRow
              label={translate("Quick add shortcut")}
              description={translate("Press it in any app to type a reminder above {0}.", [ROBOT_NAME])}
              control={(id) => (
                <ShortcutField
                  id={id}
                  value={prefs.shortcut ?? ""}
                  fallback={shortcutDefaults.quickAdd}
                  canDisable={false}
                  save={(value) => saveShortcut("quickAdd", value, notify)}
                  fail={fail}
                />
              )}
            />
          </SettingsSection>
        ) : null}
      </WorkspacePage>
    </>
  );
}

export default RemindersPage;
