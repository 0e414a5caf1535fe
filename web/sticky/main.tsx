import { startPage, noteIdFromAddress } from "../shared/startPage";

// The note id is read before the language is awaited, as the address may change later.
const noteId = noteIdFromAddress();
void startPage("sticky-window", async () => {
  const view = await import("./view");
  return { showPage: (element) => view.showPage(element, noteId) };
});
