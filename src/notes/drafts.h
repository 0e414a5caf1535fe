#pragma once
// The words of open notes that their pages hold and have not stored
// (lib/drafts.h), and how the way out stores them.

#include "lib/drafts.h"
#include "notes/note.h"
#include "storage/app_state.h"

namespace nilora {

using NoteDrafts = Drafts<NoteInput>;

// Stores each held draft whose words differ from its note's, as a save would
// (a new version, the edit time moved), without the version guard: these are
// the newest words the user typed. A note deleted meanwhile is skipped; a
// draft that cannot be stored is reported on standard error and the others
// still go. Call once no command runs any more.
void store_note_drafts(AppState& app, NoteDrafts& drafts);

}  // namespace nilora
