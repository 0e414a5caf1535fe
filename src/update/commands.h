#pragma once
// update_check_now, update_open, app_version, app_platform and
// feedback_open_email.

#include <functional>
#include <memory>

#include "lib/commands.h"
#include "lib/part_lock.h"
#include "update/update.h"

namespace nilora {

// What the composition root binds: the remembered newer version (a part of
// the scheduler's memory, under its lock) and the feed installed now.
struct UpdateWiring {
  PartLock<UpdateMemory> memory;
  std::function<std::shared_ptr<UpdateFeed>()> feed;
  // The origin whose "/download" page is opened when nothing is remembered.
  std::function<std::string()> origin = [] { return update_origin(); };
};

void register_update_commands(CommandTable& table, UpdateWiring wiring);

}  // namespace nilora
