// One reminder in full inside the panel, with Done and Delete while it is open.
import { useEffect, useRef } from "react";
import { Icon, translate, type Reminder } from "../../shared";
import { reminderTimeText } from "./logic";

export type ReminderDetailProps = {
  reminder: Reminder;
  done: boolean;
  onBack: () => void;
  onClose: () => void;
  onDone: () => void;
  onDelete: () => void;
};

export function ReminderDetail({ reminder, done, onBack, onClose, onDone, onDelete }: ReminderDetailProps) {
  const back = useRef<HTMLButtonElement>(null);
  useEffect(() => back.current?.focus(), []);
  return (
    <div
      className="reminder-detail"
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onBack();
        }
      }}
    >
      <header className="panel-header">
        <button ref={back} type="button" className="panel-back" data-sound="skip" onClick={onBack}>
          <Icon name="back" size={14} />
          {translate("Reminders")}
        </button>
        <button type="button" className="panel-close" aria-label={translate("Close list")} data-sound="skip" onClick={onClose}>
          <Icon name="close" size={14} />
        </button>
      </header>
      <p className={done ? "detail-text is-done" : "detail-text"}>{reminder.text}</p>
      <p className="detail-time">
        <Icon name={done ? "check" : "clock"} size={13} />
        {done ? translate("Done") : reminderTimeText(reminder, new Date())}
      </p>
      {!done && (
        <footer className="detail-buttons">
          <button type="button" className="bubble-button primary" data-sound="done" onClick={onDone}>
            {translate("Done")}
          </button>
          <button type="button" className="bubble-button" data-sound="skip" onClick={onDelete}>
            {translate("Delete")}
          </button>
        </footer>
      )}
    </div>
  );
}
