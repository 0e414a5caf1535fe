// One scheduler pass over a well-filled database: 10,000 reminders and 10,000
// notes in a real file, nothing due. A pass runs at most once a second and
// usually once a minute; it must stay far below a frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "core/app.h"
#include "support/fake_platform.h"
#include "scheduler/reminder_delivery.h"
#include "scheduler/pass.h"
#include "scheduler/pet_messages.h"

namespace {

using namespace nilora;

// FilledApp builds a whole App on a fake platform with background work off, fills its database and
// leaves the passes to the benchmark. The pass benchmark moves the fake clock and calls
// scheduler_tick; the query benchmark uses the same data but goes straight to the database. The
// payload benchmark needs neither and works on a PetState in memory.
struct FilledApp {
  FakePlatform fake;
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nilora-bench-pass-" + std::to_string(::getpid()));
  std::unique_ptr<App> app;

  FilledApp() {
    std::filesystem::remove_all(dir);
    fake.clock.set_local(LocalDateTime{2026, 3, 4, 10, 0}, 0);
    SetupOptions options;
    options.start_background = false;
    options.workers = 1;
    app = std::move(*App::setup(fake.platform, AppPaths{dir, {}}, options));
    auto db = app->state().db.file.lock_and_check();
    // The clock stands at 10:00 on 4 March and the first reminder is due at 08:01 on the 5th. One
    // in ten is already done, and one in seven is snoozed to a day after its due time, so the
    // earliest-due query meets all these cases.
    sql::Connection& c = **db;
    (void)c.exec_batch(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO reminders (id, text, due_local, status, next_due_local, snoozed_until_local, created_at, "
        "updated_at) SELECT lower(hex(randomblob(16))), 'reminder ' || i, "
        "strftime('%Y-%m-%dT%H:%M', '2026-03-05 08:00', '+' || i || ' minutes'), "
        "CASE WHEN i % 10 = 0 THEN 'done' ELSE 'active' END, "
        "strftime('%Y-%m-%dT%H:%M', '2026-03-05 08:00', '+' || i || ' minutes'), "
        "CASE WHEN i % 7 = 0 THEN strftime('%Y-%m-%dT%H:%M', '2026-03-06 08:00', '+' || i || ' minutes') END, "
        "'2026-03-01T00:00:00.000Z', '2026-03-01T00:00:00.000Z' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO notes (id, text, title, created_at, updated_at) SELECT lower(hex(randomblob(16))), "
        "'a note with some words in it, number ' || i, 'note ' || i, '2026-03-01T00:00:00.000Z', "
        "'2026-03-01T00:00:00.000Z' FROM n;"
        "COMMIT;");
    ContextAnswers a;
    a.idle_seconds = 10;
    fake.context.set(a);
  }
  ~FilledApp() {
    // Shut down and destroy the App first, so that its database is closed when the directory goes.
    app->shutdown();
    app.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_SchedulerPassNothingDue(benchmark::State& st) {
  FilledApp f;
  (void)scheduler_tick(f.app->state());
  for (auto _ : st) {
    // The first due time is 79,260 of these one-second steps away; until then the passes have
    // nothing to deliver.
    f.fake.clock.advance_ms(1000);
    auto r = scheduler_tick(f.app->state());
    if (!r) st.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
    (void)f.fake.events.take();
  }
}
BENCHMARK(BM_SchedulerPassNothingDue)->Unit(benchmark::kMicrosecond);

// The earliest-due query alone, the one statement that grows with the data.
void BM_EarliestDueQuery(benchmark::State& st) {
  FilledApp f;
  // Locked once for the whole loop, so the figure holds the query without the cost of the lock.
  auto db = f.app->state().db.file.lock_and_check();
  for (auto _ : st) benchmark::DoNotOptimize(next_reminder_time(**db));
}
BENCHMARK(BM_EarliestDueQuery)->Unit(benchmark::kMicrosecond);

void BM_PetStatePayload(benchmark::State& st) {
  PetState s;
  s.focus = FocusShown{1767225600000, 25};
  s.held = 3;
  for (auto _ : st) benchmark::DoNotOptimize(pet_state_payload(s));
}
BENCHMARK(BM_PetStatePayload);

}  // namespace

BENCHMARK_MAIN();
