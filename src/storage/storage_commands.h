#pragma once
// Commands of the storage layer itself.

namespace nilora {

class CommandTable;

// db_status
void register_storage_commands(CommandTable& table);

}  // namespace nilora
