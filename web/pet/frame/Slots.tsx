// The quick menu, the reminders panel and the quick input keep their place in
// the layout; until they are built each shows a small placeholder box.
import { translate } from "../../shared";

export function SlotBox({ title, onClose }: { title: string; onClose: () => void }) {
  return (
    <div className="pet-slot glass" role="dialog" aria-label={title}>
      <span>{title}</span>
      <button type="button" className="bubble-close" aria-label={translate("Close")} title={translate("Close")} data-sound="skip" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
