// Number fields with a unit: how often, how long. What the user types is only
// sent once it is read and in range; otherwise the field says why, under itself.
import { useId, useState } from "react";
import {
  durationFieldValue,
  parseDurationInput,
  readNumber,
  retranslate,
  translate,
  type DurationUnit,
} from "../../shared";
import { parseTimerInput, timerFieldValue } from "../../shared/voice/timers";

type Shown<U extends string> = { text: string; unit: U };

type UnitFieldProps<U extends string> = {
  id: string;
  label: string;
  value: number;
  units: readonly U[];
  show: (value: number) => Shown<U>;
  read: (text: string, unit: U) => { value: number } | { error: string };
  onChange: (value: number) => void;
  onOff?: () => void;
};

function UnitField<U extends string>({ id, label, value, units, show, read, onChange, onOff }: UnitFieldProps<U>) {
  const [shown, setShown] = useState<Shown<U>>(() => show(value));
  const [error, setError] = useState<string | null>(null);
  const errorId = useId();

  // A stored value changed from outside shows, unless the text already means it.
  const [stored, setStored] = useState(value);
  if (stored !== value) {
    setStored(value);
    const reading = read(shown.text, shown.unit);
    if (!("value" in reading && reading.value === value)) setShown(show(value));
  }

  const restore = () => {
    setShown(show(value));
    setError(null);
  };

  const commit = (text: string, unit: U) => {
    if (onOff && readNumber(text) === 0) {
      restore();
      onOff();
      return;
    }
    const reading = read(text, unit);
    if ("error" in reading) {
      setError(reading.error);
      return;
    }
    setError(null);
    if (reading.value !== value) onChange(reading.value);
  };

  return (
    <span className="unit-field">
      <span className="unit-field-row">
        <input
          id={id}
          className={`field unit-number${error ? " is-invalid" : ""}`}
          inputMode="decimal"
          aria-label={label}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          title={onOff ? translate("0 turns it off") : undefined}
          value={shown.text}
          onChange={(e) => setShown({ text: e.target.value, unit: shown.unit })}
          onBlur={() => commit(shown.text, shown.unit)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              commit(shown.text, shown.unit);
            } else if (e.key === "Escape") {
              e.preventDefault();
              e.stopPropagation();
              restore();
            }
          }}
        />
        {units.length > 1 ? (
          <select
            className="field unit-select"
            aria-label={translate("{0}: unit", [label])}
            value={shown.unit}
            onChange={(e) => {
              const unit = e.target.value as U;
              setShown({ text: shown.text, unit });
              commit(shown.text, unit);
            }}
          >
            {units.map((u) => (
              <option key={u} value={u}>
                {translate(u)}
              </option>
            ))}
          </select>
        ) : (
          <span className="unit-word">{translate(units[0] ?? "")}</span>
        )}
      </span>
      {error ? (
        <span id={errorId} role="alert" className="field-message">
          {retranslate(error)}
        </span>
      ) : null}
    </span>
  );
}

const numberText = (n: number) => String(Math.round(n * 100) / 100);

export type DurationInputProps = {
  id: string;
  label: string;
  minutes: number;
  min: number;
  max: number;
  units: readonly DurationUnit[];
  /** Offered when 0 may be typed to turn the thing off. */
  onOff?: () => void;
  onChange: (minutes: number) => void;
};

/** A length in minutes, typed in the unit it reads best in. */
export function DurationInput({ id, label, minutes, min, max, units, onOff, onChange }: DurationInputProps) {
  const show = (m: number): Shown<DurationUnit> => {
    const { value, unit } = durationFieldValue(m, units);
    return { text: numberText(value), unit };
  };
  const read = (text: string, unit: DurationUnit) => {
    const reading = parseDurationInput(text, unit, min, max);
    return "error" in reading ? reading : { value: reading.minutes };
  };
  return <UnitField id={id} label={label} value={minutes} units={units} show={show} read={read} onChange={onChange} onOff={onOff} />;
}

const secondUnits = ["seconds", "minutes"] as const;

/** A break timer's length, 5 seconds to an hour, in seconds or minutes. */
export function SecondsInput({ id, label, seconds, onChange }: { id: string; label: string; seconds: number; onChange: (seconds: number) => void }) {
  const show = (s: number) => {
    const { value, unit } = timerFieldValue(s);
    return { text: value, unit };
  };
  const read = (text: string, unit: (typeof secondUnits)[number]) => {
    const reading = parseTimerInput(text, unit);
    return "error" in reading ? reading : { value: reading.seconds };
  };
  return <UnitField id={id} label={label} value={seconds} units={secondUnits} show={show} read={read} onChange={onChange} />;
}
