// The reminder form: what, when, and how it repeats.
import { useId, useMemo, useRef, useState, type FormEvent } from "react";
import { ActionButton, DurationInput, Select } from "../controls";
import { DATE_RANGE_TEXT, translate, type RepeatRule } from "../../shared";
import { describeDue, describeRepeat } from "../../shared/reminders";
import { dateInRange, DEFAULT_INTERVAL, MAX_INTERVAL, MIN_INTERVAL, repeatChoices, ruleFor, type RepeatChoice } from "./reminderForm";

export type ReminderFormProps = {
  initial: { text: string; due: string; repeat: RepeatRule | null };
  /** Resolves when the save is over, whether it worked or not. */
  onSave: (text: string, due: string, rule: RepeatRule | null) => Promise<unknown>;
  onCancel?: () => void;
  saveLabel: string;
  now?: () => Date;
  /** The text field takes the focus when the form appears (an edit the user just asked for). */
  autoFocus?: boolean;
};

export function ReminderForm({ initial, onSave, onCancel, saveLabel, now = () => new Date(), autoFocus = false }: ReminderFormProps) {
  const [text, setText] = useState(initial.text);
  const [date, setDate] = useState(initial.due.slice(0, 10));
  const [time, setTime] = useState(initial.due.slice(11, 16));
  const [choice, setChoice] = useState<RepeatChoice>(initial.repeat?.freq ?? "none");
  const [interval, setInterval] = useState(initial.repeat?.freq === "interval" ? initial.repeat.minutes : DEFAULT_INTERVAL);
  // A second submit while a save runs would add the same reminder twice.
  const saving = useRef(false);
  const [busy, setBusy] = useState(false);
  const ids = useId();

  // A date field takes years the program cannot keep (0202, 20000): said here, before anything is sent.
  const dateWrong = date !== "" && !dateInRange(date);
  const due = date && time && !dateWrong ? `${date}T${time}` : "";
  const saveable = text.trim() !== "" && due !== "";

  const options = useMemo(
    () =>
      repeatChoices.map((c) => ({
        value: c,
        label:
          c === "none"
            ? translate("Does not repeat")
            : c === "interval"
              ? translate("Custom interval…")
              : due
                ? describeRepeat(ruleFor(c, due, interval)!, due)
                : c,
      })),
    [due, interval],
  );

  const submit = (e?: FormEvent) => {
    e?.preventDefault();
    if (!saveable || saving.current) return;
    saving.current = true;
    setBusy(true);
    void Promise.resolve()
      .then(() => onSave(text.trim(), due, ruleFor(choice, due, interval)))
      .catch(() => undefined)
      .finally(() => {
        saving.current = false;
        setBusy(false);
      });
  };

  return (
    <form
      className="reminder-form"
      onSubmit={submit}
      onKeyDown={(e) => {
        // Escape leaves an edit, as it leaves a task's; an open list takes it first.
        if (e.key !== "Escape" || e.defaultPrevented || !onCancel) return;
        e.preventDefault();
        onCancel();
      }}
    >
      <label className="form-label" htmlFor={`${ids}-text`}>
        {translate("Remind me to")}
      </label>
      <input
        id={`${ids}-text`}
        className="field reminder-text"
        autoFocus={autoFocus}
        maxLength={500}
        placeholder={translate("Call the doctor")}
        required
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="reminder-when">
        <label className="form-field">
          <span className="form-label">{translate("Date")}</span>
          <input
            type="date"
            className={dateWrong ? "field is-invalid" : "field"}
            required
            min="1970-01-01"
            max="9999-12-31"
            aria-invalid={dateWrong || undefined}
            aria-describedby={dateWrong ? `${ids}-date-error` : undefined}
            value={date}
            onChange={(e) => setDate(e.target.value)}
          />
          {dateWrong ? (
            <span className="field-message" id={`${ids}-date-error`} role="alert">
              {translate(DATE_RANGE_TEXT)}
            </span>
          ) : null}
        </label>
        <label className="form-field">
          <span className="form-label">{translate("Time")}</span>
          <input type="time" className="field" required value={time} onChange={(e) => setTime(e.target.value)} />
        </label>
        <div className="form-field">
          <span className="form-label" id={`${ids}-repeat-label`}>
            {translate("Repeat")}
          </span>
          <Select
            id={`${ids}-repeat`}
            label={translate("Repeat")}
            value={choice}
            options={options}
            onChange={(v) => setChoice(v as RepeatChoice)}
          />
        </div>
      </div>
      {choice === "interval" ? (
        <div className="reminder-interval">
          <label className="form-label" htmlFor={`${ids}-every`}>
            {translate("Repeat every")}
          </label>
          <DurationInput
            id={`${ids}-every`}
            label={translate("Repeat every")}
            minutes={interval}
            min={MIN_INTERVAL}
            max={MAX_INTERVAL}
            units={["minutes", "hours", "days"]}
            onChange={setInterval}
          />
          <p className="reminder-note">
            {due ? translate("First one: {0}.", [describeDue(due, now())]) : null}
            {interval < 1440 ? translate(" Repeats under a day pause outside your break hours.") : null}
          </p>
        </div>
      ) : null}
      <div className="form-buttons">
        {onCancel ? <ActionButton onClick={onCancel}>{translate("Cancel")}</ActionButton> : null}
        <ActionButton type="submit" primary disabled={!saveable || busy}>
          {saveLabel}
        </ActionButton>
      </div>
    </form>
  );
}
