/*
 * Wipes a program in full use and checks every place that could remember old data: tables, files,
 * sticky notes, shortcuts and the scheduler. Used sets the scene and empties the event and
 * shortcut logs, so the tests can compare them whole. The wipe has two stages, first the database
 * in one commit, then the files and the running program. A failure before the commit leaves the
 * data as it was; one after it is still answered as an error, but the remaining resets go ahead.
 */
#include "storage/delete_all.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/test_app.h"
#include "storage/export.h"
#include "storage/migrations.h"
#include "storage/settings/commands.h"
#include "storage/settings/native.h"
#include "storage/settings/store.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Log = std::vector<std::string>;

// A used program: settings changed, rows in several tables, backups made,
// sticky notes open, the scheduler in the middle of a pause and a focus run.
struct Used : TestApp {
  // Values are moved away from a fresh start, so a part that the wipe misses shows up: another
  // language, 45 minutes where no seed has 45, a pause and a held id.
  Used() : TestApp(OnDisk{}) {
    register_shortcuts(state(), default_settings());
    // Leaves two rows in preferences, which a later test counts, and makes hinglish the first
    // language the shell hooks record.
    EXPECT_TRUE(prefs_set(state(), json::parse(R"({"language":"hinglish","shortcut":"Ctrl+Alt+Q"})")).has_value());
    exec(R"sql(
      INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t1', 'work', 'a', 'b');
      INSERT INTO tags (id, name, created_at, updated_at, deleted_at) VALUES ('t2', 'old', 'a', 'b', 'c');
      UPDATE wellbeing_settings SET interval_minutes = 45;
    )sql");
    fs::create_directories(state().paths.data_dir / "backups");
    std::ofstream(state().paths.data_dir / "backups" / "quillmate-2026-03-06.sqlite3") << "copy";
    fake.shell_hooks.open_sticky("sticky-a");
    fake.shell_hooks.open_sticky("sticky-b");
    {
      // The new variable hides the member function of the same name even within its own
      // initializer, so the call needs this->.
      auto state = this->state().scheduler.state.lock();
      (*state)->paused_until = 123;
      (*state)->dnd = true;
      (*state)->held_ids = {"r1"};
    }
    {
      auto backup = state().scheduler.backup_state.lock();
      (*backup)->last_backup_day = "2026-03-07";
    }
    // Drops what the setup recorded. The list of languages is not emptied, so hinglish stays its
    // first entry.
    fake.events.take_lines();
    fake.shortcuts.take_log();
  }
};

TEST(DeleteAll, LeavesAFreshStart) {
  Used t;
  ASSERT_TRUE(data_delete_all(t.state()).has_value());

  // Data: seeds only, every migration still recorded.
  EXPECT_EQ(t.count("SELECT count(*) FROM tags"), 0);
  EXPECT_EQ(t.count("SELECT count(*) FROM preferences"), 0);
  EXPECT_EQ(t.count("SELECT count(*) FROM pet_progress"), 0);
  EXPECT_EQ(t.count("SELECT count(*) FROM schema_migrations"), static_cast<int64_t>(builtin_migrations().size()));
  // Only enabled rows with the seed values of their own kind are counted, so one row still at 45
  // minutes would leave the count below 5.
  EXPECT_EQ(t.count("SELECT count(*) FROM wellbeing_settings WHERE enabled = 1 AND ("
                    "(kind = 'move' AND interval_minutes = 30 AND timer_seconds = 120) OR "
                    "(kind = 'eyes' AND interval_minutes = 30 AND timer_seconds = 20) OR "
                    "(kind = 'water' AND interval_minutes = 60 AND timer_seconds = 30) OR "
                    "(kind = 'stretch' AND interval_minutes = 30 AND timer_seconds = 60) OR "
                    "(kind = 'break' AND interval_minutes = 120 AND timer_seconds = 300))"),
            5);
  // The comparison with BETWEEN gives 1 for days 1 to 5 and 0 for the other two, so a single
  // condition checks both the enabled and the disabled days.
  EXPECT_EQ(t.count("SELECT count(*) FROM work_schedule WHERE start_local = '09:30' AND end_local = '18:30' AND "
                    "enabled = (weekday BETWEEN 1 AND 5)"),
            7);
  EXPECT_EQ(t.count("SELECT count(*) FROM wellbeing_settings WHERE length(id) = 32 AND created_at = updated_at"), 5);
  EXPECT_EQ(prefs_get(t.state()).value(), default_settings());
  // Compacted, and the log written back and emptied.
  EXPECT_EQ(fs::file_size(t.state().paths.data_dir / "quillmate.sqlite3-wal"), 0u);

  // The export of the fresh database: two seeded tables, sixteen empty ones.
  {
    auto conn = t.state().db.file.lock_and_check();
    auto doc = export_document(**conn, "now").value();
    int empty = 0;
    for (const auto& [name, rows] : doc["tables"].items()) empty += rows.empty() ? 1 : 0;
    EXPECT_EQ(empty, 16);
  }

  // The running program forgot the old data.
  EXPECT_FALSE(fs::exists(t.state().paths.data_dir / "backups"));
  EXPECT_EQ(t.fake.shell_hooks.destroyed(), (Log{"sticky-a", "sticky-b"}));
  // The first entry comes from the setup, the second from the return to the default language.
  EXPECT_EQ(t.fake.shell_hooks.languages(), (Log{"hinglish", "en"}));
  // Everything is unregistered first, which frees Ctrl+Alt+Q, and then the seven defaults follow
  // with quick-add in front and the rest by action name.
  EXPECT_EQ(t.fake.shortcuts.take_log(),
            (Log{"unregister all", "register Ctrl+Shift+Space", "register Ctrl+Alt+S", "register Ctrl+Alt+N",
                 "register Ctrl+Alt+P", "register Ctrl+Alt+K", "register Ctrl+Alt+T", "register Ctrl+Alt+D"}));
  {
    auto state = t.state().scheduler.state.lock();
    EXPECT_FALSE((*state)->paused_until.has_value());
    EXPECT_FALSE((*state)->dnd);
    EXPECT_TRUE((*state)->held_ids.empty());
    auto backup = t.state().scheduler.backup_state.lock();
    // The day of the last backup is not part of the reset, unlike the pause, dnd and held ids
    // checked above it.
    EXPECT_EQ((*backup)->last_backup_day, "2026-03-07");
  }
  EXPECT_EQ(t.fake.events.take_lines(), (Log{R"(data://changed * "all")"}));
  EXPECT_EQ(t.fake.window_visibility.take_log(), Log{});  // the pet window stays as it was
}

TEST(DeleteAll, FailureBeforeTheWipeChangesNoData) {
  Used t;
  // Makes the delete fail inside the database, after the wipe has begun but before it can commit.
  t.exec("CREATE TRIGGER keep_tags BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'tags are busy'); END");
  auto r = data_delete_all(t.state());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "database error: tags are busy");
  // The query also sees the soft-deleted t2, so both tags must still be there. The two preferences
  // are language and shortcut.
  EXPECT_EQ(t.count("SELECT count(*) FROM tags"), 2);
  EXPECT_EQ(t.count("SELECT count(*) FROM preferences"), 2);
  EXPECT_TRUE(fs::exists(t.state().paths.data_dir / "backups"));
  // Nothing was announced and no shortcut was touched, because the running program is reset only
  // after the commit.
  EXPECT_EQ(t.fake.events.take_lines(), Log{});
  EXPECT_EQ(t.fake.shortcuts.take_log(), Log{});
  auto state = t.state().scheduler.state.lock();
  EXPECT_TRUE((*state)->dnd);
}

TEST(DeleteAll, AfterTheCommitTheResetHappensAndTheErrorIsAnswered) {
  Used t;
  // Poisoned scheduler state: the wipe stands, everything else still resets.
  t.state().scheduler.state.poison();
  auto r = data_delete_all(t.state());
  ASSERT_FALSE(r.has_value());
  // The error comes from the scheduler lock, although the data is already gone. A caller must not
  // read it as a sign that nothing was deleted.
  EXPECT_EQ(r.error().message(), "database is busy after an earlier crash");
  EXPECT_EQ(t.count("SELECT count(*) FROM tags"), 0);
  EXPECT_FALSE(fs::exists(t.state().paths.data_dir / "backups"));
  EXPECT_EQ(t.fake.shell_hooks.languages(), (Log{"hinglish", "en"}));
  EXPECT_EQ(t.fake.shortcuts.take_log().front(), "unregister all");
  EXPECT_EQ(t.fake.events.take_lines(), (Log{R"(data://changed * "all")"}));
}

TEST(DeleteAll, PoisonedLocksRefuseBeforeAnything) {
  Used t;
  t.state().db.backup.poison();
  EXPECT_EQ(data_delete_all(t.state()).error().message(), "database is busy after an earlier crash");
  // The sticky notes are still open, so the backup lock has to be checked before any window is
  // closed.
  EXPECT_EQ(t.fake.shell_hooks.destroyed(), Log{});
  EXPECT_EQ(t.count("SELECT count(*) FROM tags"), 2);
  EXPECT_EQ(t.fake.events.take_lines(), Log{});
}

TEST(DeleteAll, WaitsForASettingsChangeInProgress) {
  Used t;
  // Atomic because the main thread reads it while the other may be writing.
  std::atomic<bool> finished{false};
  // Declared outside the block so that it can be joined after the settings lock is free. A join
  // inside would never return, since the wipe waits for that lock.
  std::thread wipe;
  {
    // A settings change holds its lock from its first read to its last write.
    auto change = prefs_lock().lock();
    ASSERT_TRUE(change.has_value());
    wipe = std::thread([&] {
      EXPECT_TRUE(data_delete_all(t.state()).has_value());
      finished = true;
    });
    // Gives the wipe time to reach the lock. On a slow machine the thread may not have got that
    // far, and the checks below still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(finished);
    EXPECT_EQ(t.count("SELECT count(*) FROM tags"), 2);
  }
  wipe.join();
  EXPECT_EQ(t.count("SELECT count(*) FROM tags"), 0);
}

}  // namespace
}  // namespace nilora
