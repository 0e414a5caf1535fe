#include "notes/drafts.h"

#include <cstdio>

namespace nilora {

void NoteDrafts::hold(const std::string& id, int64_t seq, NoteInput words) {
  std::lock_guard lock(mutex_);
  auto [it, fresh] = held_.try_emplace(id);
  if (!fresh && it->second.seq >= seq) return;
  it->second.seq = seq;
  it->second.words = std::move(words);
}

void NoteDrafts::stored(const std::string& id, const NoteInput& words) {
  std::lock_guard lock(mutex_);
  if (auto it = held_.find(id); it != held_.end() && it->second.words && same_note_words(*it->second.words, words))
    it->second.words.reset();
}

void NoteDrafts::forget(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto it = held_.find(id); it != held_.end()) held_.erase(it);
}

std::vector<std::pair<std::string, NoteInput>> NoteDrafts::take_all() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, NoteInput>> out;
  for (auto& [id, draft] : held_)
    if (draft.words) out.emplace_back(id, std::move(*draft.words));
  held_.clear();
  return out;
}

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
