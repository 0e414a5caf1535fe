#pragma once
// The running core's whole state: what every command sees (AppState), the
// scheduler's memory with each feature's part of it, the sound, the pet
// window's place and motion, and the start-up steps. Created once by
// App::setup, alive until the process ends.
//
// Lock order, outermost first: the settings command's own lock and Db::backup
// before Db::file; Db::file before Scheduler::state; Scheduler::state before
// the Voice lock. Scheduler::update_state, backup_state and wake are taken with
// no other Scheduler lock held. Events go out after conn and state are released.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "breaks/state.h"
#include "day/state.h"
#include "focus/state.h"
#include "lib/error.h"
#include "lib/lock.h"
#include "notes/drafts.h"
#include "pet/state.h"
#include "pet/walks.h"
#include "quiet/state.h"
#include "scheduler/pet_messages.h"
#include "storage/app_state.h"
#include "update/update.h"
#include "work/drafts.h"
#include "voice/state.h"
#include "voice/voice.h"

namespace nilora {

struct CoreState;

// ---- Scheduler

// The scheduler's memory. Nothing of it is stored; every member starts empty.
// Each feature's part is a base of its own, so one lock guards them all.
// Times in ms are UTC epoch milliseconds.
struct SchedulerState : BreaksState, FocusState, DayState, QuietState {
  std::optional<int64_t> last_tick_at;
  std::optional<int64_t> last_prompt_at;
  std::optional<int64_t> away_since;
  std::optional<int64_t> welcome_until;
  std::optional<int64_t> waiting_since;
  std::optional<int64_t> retry_secs;
  PetState pet_snapshot;
  std::optional<int64_t> in_call_since;
  std::optional<int64_t> end_of_call_seen_at;
  std::optional<int64_t> after_call_due_at;
  std::optional<int64_t> last_after_call_at;
  std::vector<std::string> held_ids;
  // The held list as its stored row holds it; none until read after a start.
  std::optional<std::vector<std::string>> stored_held_ids;
  bool blocked = false;
};

// Bookkeeping of the daily update check. Monotonic times in ms.
// The remembered newer version is the update feature's part.
struct UpdateCheckState : UpdateMemory {
  std::optional<std::string> last_check_day;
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

// Sets the wake flag and wakes the scheduler thread so its next pass runs at
// once. Does nothing when the wake lock is poisoned.
void poke_scheduler(Scheduler& s);

// Waits until the wake flag is set or `seconds` have passed, then clears the
// flag. A poke made before the wait makes it return at once. Answers true when
// woken by a poke; returns at once (false) when the wake lock is poisoned.
bool scheduler_wait(Scheduler& s, int64_t seconds);

// ---- Start-up and background steps
//
// Steps of start-up that belong to other subsystems. They are filled in one
// place, install_startup_steps (core/startup_steps.cpp); an empty step is
// skipped.
struct StartupSteps {
  // Today's backup, taking Db::backup then Db::file itself.
  std::function<Status(Db&, const std::filesystem::path& data_dir)> backup_database;
  // Loads the settings record on the held start-up connection; a failure stops
  // start-up.
  std::function<Status(sql::Connection&)> load_settings;
  // The last start-up step: shows the pet, registers shortcuts, starts the
  // scheduler thread and the sticky-note restore.
  std::function<void(CoreState&)> start_background;
  // Asks the background threads to stop; called once by App::shutdown before
  // it waits for running commands.
  std::function<void(CoreState&)> stop_background;
  // One scheduler pass at the current clock reading; answers the seconds to
  // sleep. The harness drives it with {"tick":true}.
  std::function<Result<int64_t>(CoreState&)> scheduler_pass;
};

// ---- Everything together

struct CoreState : AppState {
  CoreState(Platform& p, AppPaths ps, sql::Connection c);
  ~CoreState() override;

  Scheduler scheduler;
  Voice voice;
  // The sound stops of the platform's shell services, carried out on `voice`
  // for as long as this state lives.
  VoiceSounds voice_sounds;
  PetPlacement placement;
  PetMotion motion;
  // After the motion and the placement, so that a walk the exit did not stop
  // is joined before what it moves goes.
  WalkThreads walks;
  StartupSteps steps;
  // Words the open notes' pages and project cards hold and have not stored yet.
  NoteDrafts note_drafts;
  ProjectNoteDrafts project_note_drafts;
};

}  // namespace nilora
