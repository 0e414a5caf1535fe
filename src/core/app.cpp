#include "core/app.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "core/wiring.h"
#include "lib/commands.h"
#include "lib/dispatcher.h"
#include "pet/placement.h"
#include "pet/walks.h"
#include "scheduler/phases.h"
#include "storage/settings/sign_in.h"
#include "storage/settings/store.h"
#include "storage/database.h"
#include "storage/migrations.h"
#include "storage/profile_row.h"
#include "storage/purge.h"

namespace nilora {

namespace {

class RunningApp final : public App {
 public:
  RunningApp(Platform& platform, AppPaths paths, sql::Connection conn, unsigned workers)
      : state_(platform, std::move(paths), std::move(conn)), dispatcher_(state_, make_table(state_), workers) {}

  ~RunningApp() override { shutdown(); }

  bool invoke(std::string name, nlohmann::json args, std::string window, ReplyFn reply) override {
    return dispatcher_.invoke(std::move(name), std::move(args), std::move(window), std::move(reply));
  }

  bool invoke_text(std::string name, std::string args_text, std::string window, ReplyFn reply) override {
    return dispatcher_.invoke_text(std::move(name), std::move(args_text), std::move(window), std::move(reply));
  }

  std::vector<std::string> command_names() const override { return dispatcher_.table().names(); }

  CoreState& state() override { return state_; }

  void store_held_words() override { store_held_drafts(); }

  void shutdown() override {
    // A second caller (the process being ended from another thread while the
    // first stops the core) returns once the core has stopped.
    std::call_once(stopped_, [this] { stop(); });
  }

 private:
  void stop() {
    // A backup copy under way lets go of the database first.
    state_.db.ending.request_stop();
    // Words typed just before the end, which no page had stored yet, are
    // stored before anything else: the X server's end leaves the whole way
    // out only a moment.
    store_held_drafts();
    // A movement still running ends at its next frame, so a minute-long glide
    // does not hold up the exit; every walk's thread is joined now, and none
    // starts any more, so no walk runs while the states it moves go.
    stop_every_movement(state_.motion);
    state_.walks.stop();
    // The last move of the pet is kept for the next start.
    pet_watchdog_phase(state_);
    // Wake the scheduler thread so that it sees `stopping` and leaves.
    state_.scheduler.stopping.store(true);
    poke();
    if (state_.steps.stop_background) state_.steps.stop_background(state_);
    dispatcher_.shutdown();
    // And again after the last command, for words that came meanwhile.
    store_held_drafts();
  }

  void store_held_drafts() {
    store_note_drafts(state_, state_.note_drafts);
    store_project_note_drafts(state_, state_.project_note_drafts);
  }

  static CommandTable make_table(CoreState& state) {
    CommandTable table;
    register_all_commands(table, state);
    return table;
  }
  void poke() {
    if (auto held = state_.scheduler.wake.lock()) {
      **held = true;
      state_.scheduler.wake_signal.notify_all();
    }
  }

  CoreState state_;
  Dispatcher dispatcher_;
  std::once_flag stopped_;
};

}  // namespace

Result<std::unique_ptr<App>> App::setup(Platform& platform, AppPaths paths, SetupOptions options) {
  // 1-2. The data folder with all missing parents.
  std::error_code ec;
  std::filesystem::create_directories(paths.data_dir, ec);
  if (ec) return fail(AppError::io(ec.message()));

  // 3-4. The connection and its settings, on a database an earlier run
  // kept aside when its path is free.
  take_kept_database(paths.data_dir / kDatabaseFileName);
  auto conn = open_database(paths.data_dir);
  if (!conn) return fail(conn.error());
  // A damaged file is refused as it is, before anything is written to it.
  {
    std::stop_callback stop_check(options.stop, [handle = conn->handle()] { sqlite3_interrupt(handle); });
    auto checked = check_database(*conn);
    if (options.stop.stop_requested()) return fail(AppError::invalid(std::string(kSetupStoppedText)));
    if (!checked) return fail(checked.error());
  }

  // 5. Migrations.
  if (auto r = run_migrations(*conn); !r) return fail(r.error());

  // 6. The shared states, with the connection moved into Db.
  auto app = std::make_unique<RunningApp>(platform, paths, std::move(*conn), options.workers);
  CoreState& state = app->state();
  state.db.file.watch(paths.data_dir / kDatabaseFileName, options.folder_lock);
  install_startup_steps(state.steps);
  if (options.adjust_steps) options.adjust_steps(state.steps);

  // 7. Today's backup; a failure is printed and start-up goes on. An end
  // asked for meanwhile stops the copy and the start-up.
  if (state.steps.backup_database) {
    std::stop_callback stop_copy(options.stop, [&state] { state.db.ending.request_stop(); });
    if (auto r = state.steps.backup_database(state.db, state.paths.data_dir); !r)
      std::fprintf(stderr, "daily backup skipped: %s\n", r.error().message().c_str());
  }
  if (options.stop.stop_requested()) return fail(AppError::invalid(std::string(kSetupStoppedText)));

  {
    // 8. The connection stays held through the purge, the profile row and
    // the settings load, so they see one consistent database.
    auto held = state.db.file.lock_and_check();
    if (!held) return fail(held.error());
    sql::Connection& c = **held;

    // 9-10. One clock reading; the purge's failure is printed only.
    ClockReading now = platform.clock.now();
    if (auto r = purge_old_rows(c, purge_limits(now)); !r)
      std::fprintf(stderr, "cleanup skipped: %s\n", r.error().message().c_str());

    // 11. The robot's profile row.
    if (auto r = ensure_profile_row(c, now); !r) return fail(r.error());

    // 12. The settings record.
    if (state.steps.load_settings) {
      if (auto r = state.steps.load_settings(c); !r) return fail(r.error());
    }
  }

  // 13. The pet window back where the user left it, kept on a screen; with
  // no screen at all start-up goes on with nothing placed.
  if (Desktop* desk = platform.pet_desktop) {
    std::optional<Anchor> stored;
    if (auto held = state.db.file.lock_and_check()) {
      if (auto prefs = load_settings(**held); prefs && prefs->pet_position)
        stored = Anchor{prefs->pet_position->first, prefs->pet_position->second};
    }
    if (auto r = restore_pet_position(*desk, state.placement, stored); !r) return fail(r.error());
  }

  // The sign-in entry follows the stored settings and names this program as
  // it is now started; a failure is printed and start-up goes on.
  follow_stored_sign_in_setting(state);

  // 16. Background work.
  if (options.start_background && state.steps.start_background) state.steps.start_background(state);

  return std::unique_ptr<App>(std::move(app));
}

}  // namespace nilora
