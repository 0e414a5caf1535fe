#pragma once
// Words typed into an open note that are not stored yet. A page hands every
// change of its words here at once (`note_draft`: memory only, no statement),
// while its visible autosave keeps its own rhythm; every way the program ends
// stores what is held (store_note_drafts), the display's loss included, when
// no page can be asked anything any more.
//
// Each draft carries a number that only grows (the page's wall clock in
// microseconds, shared by every window): a note keeps the draft with the
// highest, so calls that workers run out of order never put older words over
// newer ones. A save that stores the held words lets them go but keeps their
// number, so an older draft arriving after it is still refused.
//
// The lock is a leaf: taken with or without Db::conn held, never around
// anything else.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/note.h"
#include "storage/app_state.h"

namespace nilora {

class NoteDrafts {
 public:
  // Kept unless the note holds a draft numbered `seq` or higher.
  void hold(const std::string& id, int64_t seq, NoteInput words);
  // The note now stores `words` (as its save cleaned them): a draft of the
  // same words is done.
  void stored(const std::string& id, const NoteInput& words);
  // The note is gone.
  void forget(std::string_view id);
  // Every held draft, which this store no longer holds.
  std::vector<std::pair<std::string, NoteInput>> take_all();

 private:
  std::mutex mutex_;
  struct Draft {
    int64_t seq = 0;
    std::optional<NoteInput> words;  // none once stored
  };
  std::map<std::string, Draft, std::less<>> held_;
};

// Stores each held draft whose words differ from its note's, as a save would
// (a new version, the edit time moved), without the version guard: these are
// the newest words the user typed. A note deleted meanwhile is skipped; a
// draft that cannot be stored is reported on standard error and the others
// still go. Call once no command runs any more.
void store_note_drafts(AppState& app, NoteDrafts& drafts);

}  // namespace nilora
