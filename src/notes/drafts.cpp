/*
 * Stores the drafts still held when the program ends, by giving the shared draft routine a
 * callback that loads one note, compares its words and saves them if they differ.
 */
#include "notes/drafts.h"

#include "storage/drafts.h"

namespace nilora {

void store_note_drafts(AppState& app, NoteDrafts& drafts) {
  store_drafts<NoteInput>(app, drafts, "note words", "notes",
                          [](sql::Connection& db, const ClockReading& now, const std::string& id,
                             const NoteInput& words) -> Result<bool> {
                            auto note = load_note(db, id);
                            if (!note) return fail(note.error());
                            // Equal words answer false without a write, so an unchanged note keeps
                            // its version and edit time.
                            if (same_note_words(words, NoteInput{note->title, note->text, note->project_id}))
                              return false;
                            auto saved = save_note_words(db, now.utc_ms, id, words, std::nullopt);
                            if (!saved) return fail(saved.error());
                            return true;
                          });
}

}  // namespace nilora
