#include "storage/delete_all.h"

#include <system_error>

#include "lib/commands.h"
#include "lib/events.h"
#include "storage/backup.h"
#include "storage/export.h"
#include "storage/settings/commands.h"
#include "storage/settings/native.h"
#include "storage/settings/prefs.h"
#include "storage/settings/sign_in.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {

// The rows a new database holds after all migrations.
constexpr std::string_view kSeed = R"(
INSERT INTO wellbeing_settings (id, kind, enabled, interval_minutes, timer_seconds, created_at, updated_at)
SELECT lower(hex(randomblob(16))), kind, 1, interval_minutes, timer_seconds,
       strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
FROM (SELECT 'move' AS kind, 30 AS interval_minutes, 120 AS timer_seconds
      UNION ALL SELECT 'eyes', 30, 20
      UNION ALL SELECT 'water', 60, 30
      UNION ALL SELECT 'stretch', 30, 60
      UNION ALL SELECT 'break', 120, 300);
INSERT INTO work_schedule (id, weekday, enabled, start_local, end_local, created_at, updated_at)
SELECT lower(hex(randomblob(16))), weekday, CASE WHEN weekday BETWEEN 1 AND 5 THEN 1 ELSE 0 END,
       '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
FROM (SELECT 0 AS weekday UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3
      UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6);
)";

Status wipe_and_seed(sql::Connection& conn) {
  if (auto r = conn.exec_batch("PRAGMA secure_delete = 1"); !r) return r;
  auto tx = sql::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  for (std::string_view table : kUserTables)
    if (auto r = conn.exec_batch("DELETE FROM " + std::string(table)); !r) return r;
  if (auto r = conn.exec_batch(kSeed); !r) return r;
  return tx->commit();
}

Status compact(sql::Connection& conn) {
  if (auto r = conn.exec_batch("VACUUM"); !r) return r;
  auto st = conn.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::db("wal_checkpoint answered no row"));
  return {};
}

}  // namespace

Status data_delete_all(AppState& app) {
  // A settings change running beside the wipe could register its shortcuts
  // after the defaults below and then store them over the fresh record; the
  // settings lock keeps the two apart.
  auto settings_lock = prefs_lock().lock();
  if (!settings_lock) return fail(settings_lock.error());
  auto backup_lock = app.db.backup.lock();
  if (!backup_lock) return fail(backup_lock.error());

  ShellUi& shell = app.platform.shell.shell_ui();
  for (const auto& label : shell.sticky_windows()) (void)shell.destroy_window(label);

  // Once the wipe has committed the old data is gone whatever happens next,
  // so the running program must forget it too: later failures are kept and
  // answered only after the reset and the announcement.
  Status later_failure;
  {
    auto conn = app.db.file.lock_and_check();
    if (!conn) return fail(conn.error());
    if (auto r = wipe_and_seed(**conn); !r) return r;
    later_failure = compact(**conn);
    if (auto forgotten = app.forget_scheduler_memory(); !forgotten && later_failure) later_failure = forgotten;
  }

  if (!app.paths.data_dir.empty()) {
    std::error_code ec;
    const fs::path folder = backups_folder(app.paths.data_dir);
    if (fs::exists(folder, ec)) {
      fs::remove_all(folder, ec);
      if (ec && later_failure) later_failure = fail(AppError::io(ec.message()));
    }
  }

  // The fresh record has not been through the first-run questions, so the
  // program no longer starts at sign-in.
  if (auto r = follow_sign_in_setting(app, default_settings()); !r && later_failure) later_failure = r;

  (void)app.platform.shell.shortcut_host().unregister_all();
  register_shortcuts(app, default_settings());
  shell.apply_language("en");
  app.wake_scheduler();
  emit_changed(app, "all");
  return later_failure;
}

void register_data_commands(CommandTable& table) {
  table.add("data_export", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    auto path = data_export(app);
    if (!path) return std::unexpected(path.error().message());
    return nlohmann::json(path->string());
  });
  table.add("data_delete_all", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return to_reply(data_delete_all(app));
  });
}

}  // namespace nilora
