import { translate } from "../../shared";

export type TimeRangeProps = {
  /** The id of the first field, which the row's label points at. */
  id: string;
  from: string;
  until: string;
  fromLabel: string;
  untilLabel: string;
  onFrom: (value: string) => void;
  onUntil: (value: string) => void;
};

/** Two clock-time fields, "from" to "until". */
export function TimeRange({ id, from, until, fromLabel, untilLabel, onFrom, onUntil }: TimeRangeProps) {
  return (
    <div className="hours-fields">
      <input id={id} type="time" className="field time-field" aria-label={fromLabel} value={from} onChange={(e) => onFrom(e.target.value)} />
      <span className="hours-to">{translate("to")}</span>
      <input type="time" className="field time-field" aria-label={untilLabel} value={until} onChange={(e) => onUntil(e.target.value)} />
    </div>
  );
}
