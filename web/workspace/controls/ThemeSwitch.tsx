import { useRef } from "react";
import { api, applyAppearance, Icon, systemText, translate, useLiveQuery, type Appearance } from "../../shared";

const choices: ReadonlyArray<{ value: Appearance; label: string; icon: string }> = [
  { value: "light", label: "Light", icon: "sun" },
  { value: "dark", label: "Dark", icon: "moon" },
  { value: "system", label: "Auto", icon: "monitor" },
];
const prefsScope = ["prefs"];
const prefsQuery = () => api.prefsGet();

/** Light, dark or following the system; applied at once, then stored. */
export function ThemeSwitch({ labels = false }: { labels?: boolean }) {
  const [prefs, refresh] = useLiveQuery(prefsQuery, prefsScope);
  const current = prefs?.appearance ?? "system";
  // A refusal puts the stored theme back only while no later choice has been made.
  const latest = useRef(0);

  const choose = (value: Appearance) => {
    const previous = prefs?.appearance;
    const number = ++latest.current;
    applyAppearance(value);
    api.prefsSet({ appearance: value }).then(refresh, () => {
      if (number === latest.current && previous !== undefined) applyAppearance(previous);
    });
  };

  return (
    <div role="radiogroup" aria-label={translate("Theme")} className={`theme-switch${labels ? " with-labels" : ""}`}>
      {choices.map((choice) => {
        const label = translate(choice.label);
        const name = choice.value === "system" ? translate(systemText("Auto: follow Windows")) : label;
        const tip = choice.value === "system" ? name : translate("{0} mode", [label]);
        return (
          <button
            key={choice.value}
            type="button"
            role="radio"
            aria-checked={current === choice.value}
            aria-label={name}
            title={tip}
            className={`theme-option${current === choice.value ? " is-current" : ""}`}
            onClick={() => choose(choice.value)}
          >
            <Icon name={choice.icon} size={16} />
            {labels ? <span>{label}</span> : null}
          </button>
        );
      })}
    </div>
  );
}
