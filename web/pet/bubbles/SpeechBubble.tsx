// The speech bubble above the robot: its text, an optional countdown bar and up
// to three buttons. Texts are drawn as text, so whatever a user typed shows as typed.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { retranslate, translate, useLanguage } from "../../shared";
import { soundForLabel } from "../../shared/voice";
import type { BubbleAction, Countdown } from "./queue";

/** How many whole seconds are left, and when to look again. */
export function countdownLeft(endsAt: number, now: number): { left: number; nextMs: number } {
  const remaining = endsAt - now;
  const left = Math.max(0, Math.ceil(remaining / 1000));
  const toNextSecond = remaining > 0 ? remaining - (left - 1) * 1000 : 0;
  return { left, nextMs: toNextSecond + 5 };
}

export function BubbleCountdown({ endsAt, seconds, onEnd }: Countdown) {
  const [now, setNow] = useState(() => Date.now());
  const ended = useRef(false);
  const { left, nextMs } = countdownLeft(endsAt, now);
  useEffect(() => {
    if (left === 0) {
      if (!ended.current) {
        ended.current = true;
        onEnd();
      }
      return;
    }
    const timer = setTimeout(() => setNow(Date.now()), nextMs);
    return () => clearTimeout(timer);
  }, [left, nextMs, onEnd]);
  const share = seconds > 0 ? Math.min(1, Math.max(0, (seconds - left) / seconds)) : 1;
  return (
    <div className="bubble-countdown" role="progressbar" aria-valuemin={0} aria-valuemax={seconds} aria-valuenow={seconds - left}>
      <div className="bubble-countdown-fill" style={{ width: `${share * 100}%` }} />
    </div>
  );
}

export type SpeechBubbleProps = {
  text: string;
  actions?: readonly BubbleAction[];
  onDismiss?: () => void;
  countdown?: Countdown;
};

export function SpeechBubble({ text, actions = [], onDismiss, countdown }: SpeechBubbleProps) {
  useLanguage();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape" && onDismiss) {
      event.stopPropagation();
      onDismiss();
    }
  };
  return (
    <div className="speech-bubble" role="status" aria-live="polite" onKeyDown={onKeyDown}>
      {onDismiss && (
        <button type="button" className="bubble-close" aria-label={translate("Close")} title={translate("Close")} data-sound="skip" onClick={onDismiss}>
          ×
        </button>
      )}
      <p className="bubble-text">{retranslate(text)}</p>
      {countdown && <BubbleCountdown {...countdown} />}
      {actions.length > 0 && (
        <div className="bubble-actions">
          {actions.map((action, i) => {
            const label = retranslate(action.label);
            return (
              <button
                key={i}
                type="button"
                className={action.primary ? "bubble-button primary" : "bubble-button"}
                data-sound={action.sound ?? soundForLabel(action.label)}
                title={label}
                onClick={action.onClick}
              >
                {label}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
