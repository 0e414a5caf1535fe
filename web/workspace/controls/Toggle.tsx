import { translate } from "../../shared";

export type ToggleProps = {
  id: string;
  checked: boolean;
  onChange: (next: boolean) => void;
  label?: string;
};

/** A switch that always shows the value it is given; a click only asks for the opposite. */
export function Toggle({ id, checked, onChange, label }: ToggleProps) {
  return (
    <span className="toggle-wrap">
      <span className="toggle-word" aria-hidden="true">
        {translate(checked ? "On" : "Off")}
      </span>
      <button
        id={id}
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        className={`toggle${checked ? " is-on" : ""}`}
        onClick={() => onChange(!checked)}
      >
        <span className="toggle-knob" />
      </button>
    </span>
  );
}
