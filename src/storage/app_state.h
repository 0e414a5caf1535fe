#pragma once
// The shared state objects: created once by App::setup, alive until the process
// ends, handed to every command and background routine.
//
// Lock order, outermost first: the settings command's own lock and Db::backup
// before Db::conn; Db::conn before Scheduler::state; Scheduler::state before
// the Voice lock. Scheduler::update_state, backup_state and wake are taken with
// no other Scheduler lock held. Events go out after conn and state are released.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "lib/error.h"
#include "lib/lock.h"
#include "platform/platform.h"
#include "scheduler/pet_state.h"
#include "storage/sqlite.h"

namespace nilora {

struct AppState;

struct AppPaths {
  std::filesystem::path data_dir;       // application-data folder; the database lives here
  std::filesystem::path documents_dir;  // where the export is written
};

// ---- Db

struct Db {
  Db() = default;
  explicit Db(sql::Connection c) : conn(std::move(c)) {}
  // Every statement of the program runs while this is held.
  Guarded<sql::Connection> conn;
  // Held by the daily backup and by delete-all for their whole run; always
  // taken before `conn`.
  Guarded<> backup;
};

// ---- Scheduler

// The record of a focus session as the pages see it.
struct FocusSession {
  std::string id;
  std::string started_at;  // UTC instant text
  uint32_t planned_minutes = 0;
  std::optional<std::string> task_id;
  bool operator==(const FocusSession&) const = default;
};

// The running focus session.
struct FocusRun {
  FocusSession session;
  int64_t ends_at_ms = 0;
  uint32_t planned_minutes = 0;
};

// The end-of-day question.
struct DayEndPrompt {
  enum class Phase { Asking, Later };
  Phase phase = Phase::Asking;
  int64_t later_at_ms = 0;  // meaningful in Phase::Later: ask again at this time
  LocalDateTime window_end;
  uint32_t times_asked = 1;
  bool done = false;
};

// The pending start-of-day greeting.
struct DayStart {
  std::string day;  // local day "YYYY-MM-DD"
  bool greet_now = false;
};

// A finished focus session still to be reported.
struct FocusDone {
  uint32_t minutes = 0;
  std::optional<std::string> task_id;
};

// The scheduler's memory. Nothing of it is stored; every member starts empty.
// Times in ms are UTC epoch milliseconds.
struct SchedulerState {
  std::optional<int64_t> last_tick_at;
  std::optional<int64_t> last_prompt_at;
  std::optional<int64_t> min_interval_ms;
  std::optional<int64_t> pending_since;
  std::optional<int64_t> away_since;
  std::optional<int64_t> welcome_until;
  std::optional<int64_t> waiting_since;
  std::optional<int64_t> retry_secs;
  std::optional<int64_t> paused_until;
  PetState pet_snapshot;
  std::optional<int64_t> in_call_since;
  std::optional<int64_t> end_of_call_seen_at;
  std::optional<int64_t> after_call_due_at;
  std::optional<int64_t> last_after_call_at;
  std::optional<DayEndPrompt> day_end;
  std::vector<NudgeKind> pending_kinds;
  std::vector<std::string> held_ids;
  std::optional<FocusRun> focus;
  std::optional<std::string> current_day;
  std::optional<DayStart> day_start;
  std::optional<FocusDone> focus_done;
  std::optional<uint32_t> welcome_break_minutes;
  std::optional<uint32_t> milestone;
  std::optional<LocalDateTime> wrapped_until;
  std::array<int64_t, kNudgeKindCount> active_secs{};
  std::array<uint32_t, kNudgeKindCount> skip_streak{};
  bool focus_loaded = false;
  bool break_shown = false;
  bool dnd = false;
  bool blocked = false;
};

struct LatestVersion {
  std::string version;
  std::string download;
};

// Bookkeeping of the daily update check. Monotonic times in ms.
struct UpdateCheckState {
  std::optional<std::string> last_check_day;
  std::optional<LatestVersion> latest;
  std::optional<std::string> announced_version;
  std::optional<int64_t> started_at;
  std::optional<int64_t> last_attempt;
  bool running = false;
  bool pref_loaded = false;
};

// Bookkeeping of the daily backup job. Monotonic times in ms.
struct BackupState {
  std::optional<std::string> last_backup_day;
  std::optional<int64_t> last_attempt;
  bool running = false;
};

struct Scheduler {
  Guarded<SchedulerState> state;
  Guarded<UpdateCheckState> update_state;
  Guarded<BackupState> backup_state;
  // The wake flag: set by a poke, cleared by the waiting scheduler thread.
  Guarded<bool> wake;
  std::condition_variable wake_signal;
  // Set once the pet page has reported that it is ready.
  std::atomic<bool> ready{false};
  // Set when the program is shutting down; the scheduler loop leaves at its
  // next wake-up.
  std::atomic<bool> stopping{false};
};

// ---- Voice

// One sound being played: mono 16-bit samples at 24,000 Hz.
struct VoiceTrack {
  std::vector<int16_t> samples;
  int64_t started_at_ms = 0;  // monotonic
  uint32_t gain = 100;        // 0 to 100
};

struct VoiceState {
  std::vector<uint8_t> mixed_wav;  // the WAV image now being played
  std::optional<VoiceTrack> voice_track;
  std::optional<VoiceTrack> ui_track;
  std::optional<int64_t> last_clip_at;  // monotonic ms
};

struct Voice {
  Guarded<VoiceState> state;
};

// ---- Pet window placement and motion

// Where the pet window stands: x and bottom y in physical pixels.
struct Anchor {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Anchor&) const = default;
};

struct PetPlacement {
  Guarded<std::optional<Anchor>> current_anchor;
  Guarded<std::optional<Anchor>> saved_anchor;
  Guarded<std::optional<int64_t>> last_check;  // monotonic ms
};

// The claim a movement holds on the pet window.
struct MotionToken {
  std::shared_ptr<std::atomic<bool>> busy;
  std::shared_ptr<std::atomic<uint64_t>> generation;
  uint64_t taken_at_generation = 0;
};

struct PetMotion {
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<uint64_t>> generation = std::make_shared<std::atomic<uint64_t>>(0);
  Guarded<> move_lock;
};

// Under move_lock: the claim when no movement holds one, else nothing (also
// when move_lock is poisoned).
std::optional<MotionToken> take_motion_claim(PetMotion& motion);
// Gives the claim back; a movement cancelled since it took the claim leaves
// `busy` to whoever cancelled it.
void release_motion_claim(const MotionToken& token);
// True while nothing has cancelled the movement that holds `token`.
bool motion_still_current(const MotionToken& token);

// ---- Start-up and background hooks
//
// Steps of start-up that belong to other subsystems. They are filled in one
// place, install_hooks (lib/hook_list.cpp); an empty hook is skipped.
struct Hooks {
  // Today's backup, taking Db::backup then Db::conn itself.
  std::function<Status(Db&, const std::filesystem::path& data_dir)> backup_database;
  // Loads the settings record on the held start-up connection; a failure stops
  // start-up.
  std::function<Status(sql::Connection&)> load_settings;
  // The last start-up step: shows the pet, registers shortcuts, starts the
  // scheduler thread and the sticky-note restore.
  std::function<void(AppState&)> start_background;
  // Asks the background threads to stop; called once by App::shutdown before
  // it waits for running commands.
  std::function<void(AppState&)> stop_background;
  // One scheduler pass at the current clock reading; answers the seconds to
  // sleep. The harness drives it with {"tick":true}.
  std::function<Result<int64_t>(AppState&)> scheduler_pass;
};

// ---- Everything together

struct AppState {
  AppState(Platform& p, AppPaths ps, sql::Connection c) : platform(p), paths(std::move(ps)), db(std::move(c)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Platform& platform;
  AppPaths paths;
  Db db;
  Scheduler scheduler;
  Voice voice;
  PetPlacement placement;
  PetMotion motion;
  Hooks hooks;

  ClockReading now() { return platform.clock.now(); }
};

}  // namespace nilora
