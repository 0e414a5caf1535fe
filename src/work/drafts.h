#pragma once
// The notes of open project cards that their pages hold and have not stored
// (lib/drafts.h): the whole note, which the card stores as the project's
// checkpoint, and how the way out stores them.

#include <string>

#include "lib/drafts.h"
#include "storage/app_state.h"

namespace nilora {

using ProjectNoteDrafts = Drafts<std::string>;

// Stores each held note that differs from its project's, as the card's save
// would (the note as the checkpoint, no next step, a new version), over
// whatever version is stored: these are the newest words the user typed. A
// project deleted meanwhile is skipped; a note that cannot be stored is
// reported on standard error and the others still go. Call once no command
// runs any more.
void store_project_note_drafts(AppState& app, ProjectNoteDrafts& drafts);

}  // namespace nilora
