// Scheduler passes while a focus session runs and when the day-end question
// is asked, over a well-filled database in a real file: 10,000 reminders,
// 10,000 work tasks and 50,000 break rows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "core/app.h"
#include "scheduler/pass.h"
#include "support/fake_platform.h"

namespace {

using namespace nilora;

// DayApp builds a whole App on a fake platform and a real directory, with background work off, and
// the benchmarks drive it by calling scheduler_tick themselves. Each runs one untimed tick first
// and then edits the scheduler's memory under its lock. One clears what the last question left
// behind so that it is asked again, the other plants a running session and takes its table away.
struct DayApp {
  FakePlatform fake;
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nilora-bench-day-" + std::to_string(::getpid()));
  std::unique_ptr<App> app;

  // Monday 2026-03-02, 17:45: a quarter of an hour before work ends.
  DayApp() {
    // The library may call a benchmark function several times while it settles on an iteration
    // count, and the path is the same for the whole process, so each DayApp starts by clearing it.
    std::filesystem::remove_all(dir);
    // Set before App::setup, so that start-up already sees the simulated time.
    fake.clock.set_local(LocalDateTime{2026, 3, 2, 17, 45}, 0);
    SetupOptions options;
    options.start_background = false;
    options.workers = 1;
    app = std::move(*App::setup(fake.platform, AppPaths{dir, {}}, options));
    // Reminders start on the next day at 08:01, so none is due. Even-numbered tasks are planned
    // for today and multiples of three are completed, which leaves 3,334 open tasks planned for
    // today. Preference values are stored as JSON text, hence the inner quotes around the times.
    auto db = app->state().db.file.lock_and_check();
    (void)(*db)->exec_batch(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO reminders (id, text, due_local, status, next_due_local, created_at, updated_at) "
        "SELECT lower(hex(randomblob(16))), 'reminder ' || i, "
        "strftime('%Y-%m-%dT%H:%M', '2026-03-03 08:00', '+' || i || ' minutes'), 'active', "
        "strftime('%Y-%m-%dT%H:%M', '2026-03-03 08:00', '+' || i || ' minutes'), "
        "'2026-03-01T00:00:00.000Z', '2026-03-01T00:00:00.000Z' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO work_tasks (id, text, completed, created_at, updated_at, planned_for, created_day) "
        "SELECT lower(hex(randomblob(16))), 'task ' || i, i % 3 = 0, '2026-02-01T00:00:00.000Z', "
        "'2026-02-01T00:00:00.000Z', CASE WHEN i % 2 = 0 THEN '2026-03-02' END, '2026-02-01' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) "
        "SELECT lower(hex(randomblob(16))), 'move', "
        "strftime('%Y-%m-%dT%H:%M:%fZ', '2026-03-02 17:00', '-' || i || ' minutes'), 'done', "
        "'2026-03-01T00:00:00.000Z', '2026-03-01T00:00:00.000Z' FROM n;"
        "INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES "
        "('b1', 'workHours', 'true', 'x', 'x'), ('b2', 'workFrom', '\"09:00\"', 'x', 'x'), "
        "('b3', 'workUntil', '\"18:00\"', 'x', 'x'), ('b4', 'workDays', '[1,2,3,4,5]', 'x', 'x');"
        "COMMIT;");
    ContextAnswers a;
    a.idle_seconds = 10;
    fake.context.set(a);
  }
  ~DayApp() {
    // The App must be gone before its directory is deleted, as it holds the database file open;
    // fake outlives it as a member.
    app->shutdown();
    app.reset();
    std::filesystem::remove_all(dir);
  }
};

// Every iteration asks the question afresh: the whole pass that builds it.
void BM_PassAskingTheDayEndQuestion(benchmark::State& st) {
  DayApp f;
  (void)scheduler_tick(f.app->state());
  for (auto _ : st) {
    {
      // The clock stands still in this loop, so only these two resets let the next pass ask again.
      auto held = f.app->state().scheduler.state.lock();
      (*held)->day_end.reset();
      (*held)->last_prompt_at.reset();
    }
    auto r = scheduler_tick(f.app->state());
    if (!r) st.SkipWithError(r.error().message().c_str());
    // An empty queue fails the run, so a pass that stops asking can't show up as a fast one.
    // Taking the events also clears them for the next iteration.
    if (f.fake.events.take().empty()) st.SkipWithError("no question asked");
  }
}
BENCHMARK(BM_PassAskingTheDayEndQuestion)->Unit(benchmark::kMillisecond);

// After the first pass the running session is known from memory: with the
// table out of reach, any focus query would fail the pass.
void BM_PassDuringAFocusSession(benchmark::State& st) {
  DayApp f;
  (void)scheduler_tick(f.app->state());
  auto& core = f.app->state();
  {
    auto db = core.db.file.lock_and_check();
    (void)(*db)->exec_batch(
        "INSERT INTO focus_sessions (id, started_at, planned_minutes, created_at, updated_at) VALUES "
        "('s1', '2026-03-02T17:45:00.000Z', 180, 'x', 'x')");
    // The planted run repeats the row's id, start and length, and ends 180 * 60,000 = 10,800,000
    // ms from now. The rename comes last because the insert above still needs the table under its
    // own name.
    auto held = core.scheduler.state.lock();
    (*held)->focus = FocusRun{FocusSession{"s1", "2026-03-02T17:45:00.000Z", 180, std::nullopt},
                              core.now().utc_ms + 180 * 60'000LL, 180};
    (void)(*db)->exec_batch("ALTER TABLE focus_sessions RENAME TO focus_sessions_away");
  }
  for (auto _ : st) {
    f.fake.clock.advance_ms(1000);
    auto r = scheduler_tick(core);
    if (!r) st.SkipWithError(r.error().message().c_str());
    (void)f.fake.events.take();
  }
}
BENCHMARK(BM_PassDuringAFocusSession)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
