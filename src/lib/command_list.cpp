// The one list of command registrations: adding a feature is one line here.
#include "lib/commands.h"
#include "storage/storage_commands.h"

namespace nilora {

void register_all_commands(CommandTable& table) {
  register_storage_commands(table);
}

}  // namespace nilora
