#pragma once
// Delete-all: a fresh start. Every row of the user's tables goes, the seed
// rows of a new database come back, the file is compacted, the backups are
// removed, the program no longer starts at sign-in and the running program
// forgets what it remembered of the old data.

#include "lib/error.h"
#include "storage/app_state.h"

namespace nilora {

class CommandTable;

Status data_delete_all(AppState& app);

// data_export, data_delete_all
void register_data_commands(CommandTable& table);

}  // namespace nilora
