import { noteColors, type NoteColor } from "../helpers";
import { translate } from "../i18n";
import { Icon } from "../icons";
import { useCloseMenu } from "./Popover";

/** The colours' labels, English keys of the dictionary. */
export const COLOR_NAMES: Readonly<Record<NoteColor, string>> = {
  plain: "No color",
  yellow: "Yellow",
  mint: "Mint",
  sky: "Sky",
  pink: "Pink",
  violet: "Lavender",
};

/** The colours to choose from inside a popover: a pick closes it, then `onPick` runs. */
export function ColorSwatches({ label, value, onPick }: { label: string; value: NoteColor; onPick: (color: NoteColor) => void }) {
  const close = useCloseMenu();
  return (
    <div className="swatches" role="group" aria-label={label}>
      {noteColors.map((color) => (
        <button
          key={color}
          type="button"
          role="menuitemradio"
          aria-checked={value === color}
          aria-label={translate(COLOR_NAMES[color])}
          title={translate(COLOR_NAMES[color])}
          className={`swatch note-color-${color}`}
          onClick={() => {
            close();
            onPick(color);
          }}
        >
          {value === color ? <Icon name="check" size={12} /> : null}
        </button>
      ))}
    </div>
  );
}
