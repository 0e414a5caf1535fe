#pragma once
#include "lib/commands.h"
#include "notes/drafts.h"

namespace nilora {

// note_create, note_capture, note_get, note_save, note_set, note_duplicate,
// note_delete, notes_list, note_sticky, note_sticky_new, note_sticky_place,
// note_remind, note_unremind, note_link, note_draft. `drafts` outlives the table.
void register_note_commands(CommandTable& table, NoteDrafts& drafts);

}  // namespace nilora
