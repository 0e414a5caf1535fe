/*
 * Answers the db_status command with the schema version read from the database under its file
 * lock; when the lock or the read fails, that error becomes the command's reply instead of a
 * version.
 */
#include "storage/storage_commands.h"

#include "lib/commands.h"
#include "storage/app_state.h"
#include "storage/migrations.h"

namespace nilora {

namespace {

Result<nlohmann::json> db_status(Db& db) {
  auto conn = db.file.lock_and_check();
  if (!conn) return fail(conn.error());
  auto v = schema_version(**conn);
  if (!v) return fail(v.error());
  return nlohmann::json{{"schemaVersion", *v}};
}

}  // namespace

void register_storage_commands(CommandTable& table) {
  table.add("db_status", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return to_reply(db_status(app.db));
  });
}

}  // namespace nilora
