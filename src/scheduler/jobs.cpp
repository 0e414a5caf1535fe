/*
 * Starts the daily backup and the update check on job threads and records how they ended. A
 * starter decides under the job's own lock, marks the job running and stamps the attempt before
 * the thread starts. The job body clears the mark and notes the day only on success, so a failed
 * run is tried again after the retry time. A newer version found by a check is announced by a
 * later pass, which the check brings forward with a poke.
 */
#include "scheduler/jobs.h"

#include <pthread.h>

#include <cstdio>

#include "lib/events.h"
#include "scheduler/runtime.h"
#include "scheduler/windows.h"
#include "storage/settings/store.h"

namespace nilora {

namespace {

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

// An attempt never made counts as old enough, so the first run does not wait.
bool older_than(const std::optional<int64_t>& at, int64_t now, int64_t ms) { return !at || now - *at >= ms; }

void maybe_start_backup(CoreState& app, const std::string& today) {
  // Without an application-data folder there is no file to copy.
  if (!app.steps.backup_database || app.paths.data_dir.empty()) return;
  auto held = app.scheduler.backup_state.lock();
  if (!held) return;
  BackupState& b = **held;
  const int64_t now = app.platform.clock.monotonic_ms();
  if (b.running || b.last_backup_day == today || !older_than(b.last_attempt, now, kBackupRetryMs)) return;
  b.running = true;
  b.last_attempt = now;
  const bool started = runtime_of(app).start_job([&app, today] {
    name_this_thread("daily-backup");
    daily_backup_job(app, today);
  });
  // No thread will clear the mark, so it is cleared here; last_attempt stays, and the next try
  // waits out the retry time.
  if (!started) b.running = false;
}

// The robot announces only while it is free: no call or full screen, no quiet
// mode, no focus session, not away.
bool robot_may_announce(CoreState& app) {
  auto held = app.scheduler.state.lock();
  if (!held) return false;
  const PetState& s = (*held)->pet_snapshot;
  return !s.meeting && !s.dnd && !s.away && !s.focus;
}

std::optional<Prefs> read_prefs(CoreState& app) {
  auto db = app.db.file.lock_and_check();
  if (!db) return std::nullopt;
  auto prefs = load_settings(**db);
  if (!prefs) return std::nullopt;
  return std::move(*prefs);
}

void maybe_start_update_check(CoreState& app, const std::string& today) {
  const bool may_announce = robot_may_announce(app);
  auto held = app.scheduler.update_state.lock();
  if (!held) return;
  UpdateCheckState& u = **held;
  if (u.running) return;
  const int64_t now = app.platform.clock.monotonic_ms();
  if (!u.started_at) u.started_at = now;
  if (u.latest) {
    // While a newer version is remembered no further check starts. If the robot may not speak now,
    // the version stays unannounced and a later pass tries again.
    if (may_announce && u.announced_version != u.latest->version) {
      u.announced_version = u.latest->version;
      UpdateMessage message{u.latest->version};
      // The version is copied out first, because u may be used only under the lock and events go
      // out after it.
      held->unlock();
      emit_pet_message(app, message);
    }
    return;
  }
  if (now - *u.started_at < kUpdateFirstDelayMs) return;
  // Read once per run, so a restart on a day already checked does not check again; until the read
  // succeeds no check starts.
  if (!u.pref_loaded) {
    auto prefs = read_prefs(app);
    if (!prefs) return;
    if (prefs->update_checked.empty())
      u.last_check_day.reset();
    else
      u.last_check_day = prefs->update_checked;
    u.pref_loaded = true;
  }
  if (u.last_check_day == today) return;
  if (!older_than(u.last_attempt, now, kUpdateRetryMs)) return;
  auto prefs = read_prefs(app);
  if (!prefs || !prefs->update_check) {
    u.last_check_day = today;  // in memory only: asked again on the next local day
    return;
  }
  u.running = true;
  u.last_attempt = now;
  const bool started = runtime_of(app).start_job([&app, today] {
    name_this_thread("update-check");
    run_update_check(app, today);
  });
  if (!started) u.running = false;
}

}  // namespace

void run_daily_jobs(CoreState& app, const std::string& today) {
  maybe_start_backup(app, today);
  maybe_start_update_check(app, today);
}

void daily_backup_job(CoreState& app, const std::string& day) {
  // Begins as a failure, so a missing step does not mark the day done. A crash becomes a failure
  // too, since otherwise running would stay set and block later backups.
  Status result = fail(AppError::framework("no backup facility"));
  try {
    if (app.steps.backup_database) result = app.steps.backup_database(app.db, app.paths.data_dir);
  } catch (...) {
    result = fail(AppError::framework("backup crashed"));
  }
  if (!result) std::fputs("daily backup skipped; retry scheduled\n", stderr);
  auto held = app.scheduler.backup_state.lock();
  if (!held) return;
  (*held)->running = false;
  if (result) (*held)->last_backup_day = day;
}

void run_update_check(CoreState& app, const std::string& day) {
  // The temporary pointer lives until check_feed returns, so a feed replaced meanwhile stays alive
  // for this call.
  const UpdateAnswer answer = check_feed(update_feed_of(app).get(), kRunningVersion);
  const bool failed = answer.kind == UpdateAnswer::Kind::Failed;
  {
    auto held = app.scheduler.update_state.lock();
    if (held) {
      (*held)->running = false;
      if (!failed) (*held)->last_check_day = day;
      remember_newer_version(**held, answer);
    }
  }
  if (failed) return;
  // The day goes through the settings store like every other setting; a
  // failure only means the check may run once more after a restart.
  if (auto stored = store_prefs(app.db, app.platform.clock, setting_patch(&Prefs::update_checked, day)); !stored) {
    std::fprintf(stderr, "update check day not stored: %s\n", stored.error().message().c_str());
  }
  poke_scheduler(app.scheduler);
}

std::shared_ptr<UpdateFeed> update_feed_of(CoreState& app) {
  auto& rt = runtime_of(app);
  std::lock_guard lock(rt.mutex);
  return rt.feed;
}

void set_update_feed(CoreState& app, std::shared_ptr<UpdateFeed> feed) {
  auto& rt = runtime_of(app);
  std::lock_guard lock(rt.mutex);
  rt.feed = std::move(feed);
}

}  // namespace nilora
