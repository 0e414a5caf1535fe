import { startPage, noteIdFromAddress } from "../shared/startPage";
import { StickyApp } from "./StickyApp";

// The note id is read before the language is awaited, as the address may change later.
const noteId = noteIdFromAddress();
void startPage("sticky-window", () => <StickyApp noteId={noteId} />);
