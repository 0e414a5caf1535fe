#include "notes/drafts.h"

#include <cstdio>

namespace nilora {

void store_note_drafts(AppState& app, NoteDrafts& drafts) {
  auto held = drafts.take_all();
  if (held.empty()) return;
  bool any = false;
  {
    auto conn = app.db.conn.lock();
    if (!conn) {
      std::fprintf(stderr, "unsaved note words not stored: %s\n", conn.error().message().c_str());
      return;
    }
    sql::Connection& db = **conn;
    const ClockReading now = app.now();
    for (const auto& [id, words] : held) {
      auto note = load_note(db, id);
      if (!note) {
        if (note.error().kind() != AppError::Kind::NotFound)
          std::fprintf(stderr, "unsaved note words not stored: %s\n", note.error().message().c_str());
        continue;
      }
      if (same_note_words(words, NoteInput{note->title, note->text, note->project_id})) continue;
      if (auto saved = save_note_words(db, now.utc_ms, id, words, std::nullopt); !saved)
        std::fprintf(stderr, "unsaved note words not stored: %s\n", saved.error().message().c_str());
      else
        any = true;
    }
  }
  if (any) emit_changed(app, "notes");
}

}  // namespace nilora
