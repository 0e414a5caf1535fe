// The one-line box under Nilo and the preview chip that says what Enter will do.
import { useEffect, useRef } from "react";
import { Icon, translate } from "../../shared";
import { QUICK_INPUT_MAX } from "./typed";

export type QuickPhase = "reading" | "ready" | "done";
export type QuickPreview = { text: string; sure: boolean; phase: QuickPhase };

export type QuickInputProps = {
  value: string;
  onChange: (text: string) => void;
  onSubmit: (text: string) => void;
  onFocusChange: (focused: boolean) => void;
  onToggleList: () => void;
  listOpen: boolean;
  onClose: () => void;
  preview: QuickPreview | null;
  done: boolean;
  /** Grows each time the input opens, so the field takes the focus again. */
  focusKey?: number;
};

export const PREVIEW_ID = "quick-input-preview";

export function QuickInput({ value, onChange, onSubmit, onFocusChange, onToggleList, listOpen, onClose, preview, done, focusKey }: QuickInputProps) {
  const field = useRef<HTMLInputElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  // The "Done" line keeps the keyboard on its own buttons (the read-only
  // field takes no typing): Escape closes it from there, and the page hands
  // the keyboard back once it is gone.
  useEffect(() => {
    if (done) closeButton.current?.focus();
    else field.current?.focus();
  }, [done, focusKey]);

  return (
    <div className="qi-wrap">
      {/* Escape closes the input from the field and from its buttons alike. */}
      <div
        className={done ? "qi-box glass qi-done" : "qi-box glass"}
        onKeyDown={(e) => {
          if (e.key !== "Escape") return;
          e.preventDefault();
          e.stopPropagation();
          if (e.target instanceof HTMLElement) e.target.blur();
          onClose();
        }}
      >
        <span className="qi-icon" aria-hidden="true">
          <Icon name={done ? "check" : "plus"} size={16} />
        </span>
        <input
          ref={field}
          className="qi-field"
          type="text"
          aria-label={translate("Add a reminder")}
          placeholder={translate("Remind me to… (walk at 5 pm)")}
          aria-describedby={PREVIEW_ID}
          maxLength={QUICK_INPUT_MAX}
          spellCheck={false}
          autoComplete="off"
          readOnly={done}
          value={value}
          onChange={(e) => onChange(e.target.value.slice(0, QUICK_INPUT_MAX))}
          onFocus={() => onFocusChange(true)}
          onBlur={() => onFocusChange(false)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !done && !e.nativeEvent.isComposing) {
              e.preventDefault();
              if (value.trim() !== "") onSubmit(value);
            }
          }}
        />
        <button
          type="button"
          className={listOpen ? "qi-button qi-pressed" : "qi-button"}
          aria-label={listOpen ? translate("Hide today's list") : translate("Show today's list")}
          aria-pressed={listOpen}
          title={translate("Today")}
          data-sound="tap"
          onClick={onToggleList}
        >
          <Icon name="list" size={16} />
        </button>
        <button
          ref={closeButton}
          type="button"
          className="qi-button"
          aria-label={translate("Close input")}
          title={translate("Close input (Esc)")}
          data-sound="skip"
          onClick={onClose}
        >
          <Icon name="close" size={14} />
        </button>
      </div>
      <div className="qi-preview-row" id={PREVIEW_ID} aria-live="polite">
        {preview && (
          <div className="qi-line glass" data-sure={preview.sure ? "true" : "false"} data-phase={preview.phase}>
            {preview.phase !== "reading" && (
              <span className="qi-line-icon" aria-hidden="true">
                {preview.sure ? <Icon name="check" size={12} /> : "?"}
              </span>
            )}
            <span className="qi-line-text">{preview.text}</span>
            {preview.sure && !done && (
              <span className="qi-line-enter" aria-hidden="true">
                <Icon name="enter" size={12} />
              </span>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
