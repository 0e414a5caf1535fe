import { SectionBody, SettingRow, SettingsSection, TimeRange, Toggle, WorkspacePage, ErrorRow } from "../controls";
import { api, clockMinutes, formatDate, translate, useLiveQuery, type Prefs } from "../../shared";
import { formatClockTime } from "../../shared/reminders";
import "../work/work.css";
import "./hours.css";

const prefsScope = ["prefs"];
const prefsQuery = (): Promise<Partial<Prefs>> => api.prefsGet();

/** Monday first, Sunday last, as a work week reads. */
export const weekOrder = [1, 2, 3, 4, 5, 6, 0] as const;

// 4 October 2026 is a Sunday, so day n of the week falls on the (4 + n)th.
const weekdayName = (n: number, width: "short" | "long") => formatDate(new Date(2026, 9, 4 + n, 12), { weekday: width });

/** The picked days after pressing one: taken out, or put in and sorted (Sunday, 0, first). */
export function toggleWorkDay(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((d) => d !== day) : [...days, day].sort((a, b) => a - b);
}

/** A clock time some minutes earlier, past midnight if need be, as the user reads times. */
export function clockBefore(time: string, minutes: number): string {
  const at = (((clockMinutes(time) - minutes) % 1440) + 1440) % 1440;
  return formatClockTime(new Date(2000, 0, 1, Math.floor(at / 60), at % 60));
}

const clockOf = (time: string | undefined) => (time && !Number.isNaN(clockMinutes(time)) ? clockBefore(time, 0) : "");

/** Working hours: when Nilo may bring up tasks, and what it does inside and outside them. */
export function HoursPage({ fail }: { fail: (failure: unknown) => void }) {
  const [prefs, refresh, error] = useLiveQuery(prefsQuery, prefsScope);
  if (error) return <ErrorRow error={error} retry={refresh} />;
  if (!prefs) return null;

  const save = (patch: Partial<Prefs>) => {
    api.prefsSet(patch).catch(fail);
  };
  const on = prefs.workHours === true;
  const from = prefs.workFrom ?? "";
  const until = prefs.workUntil ?? "";
  const days = prefs.workDays ?? [];
  const picked = weekOrder.filter((d) => days.includes(d));
  const setEnd = (key: "workFrom" | "workUntil", value: string) => {
    const other = key === "workFrom" ? until : from;
    // The two ends are never equal: such a day would have no working time at all.
    if (value === "" || value === other || value === prefs[key]) return;
    save({ [key]: value });
  };

  return (
    <WorkspacePage
      className="hours-page"
      title={translate("Working hours")}
      description={translate(
        "Tell Nilo when you work. Inside these hours it helps you keep track of your tasks; outside them it only looks after your health.",
      )}
    >
      <SettingsSection title={translate("Your schedule")}>
        <SettingRow
          label={translate("Use working hours")}
          description={translate(on ? "Nilo brings up your tasks only during these hours." : "Off: Nilo never brings up your tasks by itself.")}
          control={(id) => <Toggle id={id} checked={on} onChange={(value) => save({ workHours: value })} />}
        />
        {on ? (
          <SettingRow
            label={translate("Hours")}
            description={until < from ? translate("Runs overnight. It counts for the day it starts.") : undefined}
            control={(id) => (
              <TimeRange
                id={id}
                from={from}
                until={until}
                fromLabel={translate("Work starts at")}
                untilLabel={translate("Work ends at")}
                onFrom={(value) => setEnd("workFrom", value)}
                onUntil={(value) => setEnd("workUntil", value)}
              />
            )}
          />
        ) : null}
        {on ? (
          <SettingRow
            label={translate("Work days")}
            description={
              picked.length
                ? picked.map((d) => weekdayName(d, "short")).join(", ")
                : translate("No days picked, so Nilo won’t bring up tasks on any day.")
            }
            control={(id) => (
              <div id={id} className="day-toggles" role="group" aria-label={translate("Work days")}>
                {weekOrder.map((d) => (
                  <button
                    key={d}
                    type="button"
                    className="pill-button"
                    aria-label={weekdayName(d, "long")}
                    aria-pressed={days.includes(d)}
                    onClick={() => save({ workDays: toggleWorkDay(days, d) })}
                  >
                    {weekdayName(d, "short")}
                  </button>
                ))}
              </div>
            )}
          />
        ) : null}
      </SettingsSection>
      <SettingsSection title={translate("What Nilo does")}>
        <SectionBody>
          <ul className="hours-list">
            <li>{translate("When work starts: how many tasks are still open from before, with Plan to open Today.")}</li>
            <li>
              {on
                ? translate("At {0}, 15 minutes before work ends: a reminder to tick off or move what’s still open, or to wrap up.", [
                    clockBefore(until, 15),
                  ])
                : translate("15 minutes before work ends: a reminder to tick off or move what’s still open, or to wrap up.")}
            </li>
            <li>{translate("Outside working hours and on days off: only health breaks and the reminders you set. Nothing about tasks.")}</li>
            <li>
              {translate("Health breaks keep their own hours, {0} to {1}, set in Breaks & timing.", [
                clockOf(prefs.activeFrom),
                clockOf(prefs.activeUntil),
              ])}
            </li>
          </ul>
        </SectionBody>
      </SettingsSection>
    </WorkspacePage>
  );
}
