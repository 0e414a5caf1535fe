import { startPage, noteIdFromAddress } from "../shared/startPage";
import { useLanguage } from "../shared/appearance";
import { translate } from "../shared/i18n";

function StickyApp({ noteId }: { noteId: string }) {
  useLanguage();
  return (
    <main className="sticky-placeholder" data-note={noteId}>
      <p>{translate("Sticky note")}</p>
    </main>
  );
}

// The note id is read before the language is awaited, as the address may change later.
const noteId = noteIdFromAddress();
void startPage("sticky-window", () => <StickyApp noteId={noteId} />);
