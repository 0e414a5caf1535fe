// Health breaks over a well-filled file: 50,000 `wellbeing_events` rows (about
// ninety days of check-ins) and 10,000 reminders. The answer, the missed list
// and the status run when the user clicks; the check-in runs in a pass.

#include <benchmark/benchmark.h>

#include "scheduler/pass.h"
#include "support/test_app.h"

namespace {

using namespace nilora;

// Each benchmark fills its own on-disk TestApp before its timed loop, so the inserts stay out of
// the figures. The command benchmarks go through app.call, while the pass benchmark calls
// scheduler_tick directly and rewinds the scheduler's memory under its lock before each tick. The
// status and pass benchmarks first run one untimed tick, which keeps the work of a first pass out
// of the measurement.
struct FilledBreaks {
  TestApp app{TestApp::OnDisk{}};
  FilledBreaks() {
    // Rows lie 150 seconds apart. Kind and choice both derive from i, so they are linked: 'skip'
    // rows are always 'eyes' and 'dismissed' rows always 'water'. Those two choices have
    // pending_cleared_at set only below i = 49,000, which leaves 200 of them uncleared at the
    // recent end.
    app.exec(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at, pending_cleared_at) "
        "SELECT lower(hex(randomblob(16))), "
        "CASE i % 5 WHEN 0 THEN 'move' WHEN 1 THEN 'eyes' WHEN 2 THEN 'water' WHEN 3 THEN 'stretch' ELSE 'break' END, "
        "strftime('%Y-%m-%dT%H:%M:%fZ', '2026-01-01', '+' || (i * 150) || ' seconds'), "
        "CASE i % 10 WHEN 0 THEN NULL WHEN 1 THEN 'skip' WHEN 2 THEN 'dismissed' WHEN 3 THEN 'later' ELSE 'done' END, "
        "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', "
        "CASE WHEN i % 10 IN (1, 2) AND i < 49000 THEN '2026-03-01T00:00:00.000Z' END FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO reminders (id, text, due_local, status, next_due_local, created_at, updated_at) "
        "SELECT lower(hex(randomblob(16))), 'reminder ' || i, "
        "strftime('%Y-%m-%dT%H:%M', '2026-03-08 08:00', '+' || i || ' minutes'), 'active', "
        "strftime('%Y-%m-%dT%H:%M', '2026-03-08 08:00', '+' || i || ' minutes'), "
        "'2026-03-01T00:00:00.000Z', '2026-03-01T00:00:00.000Z' FROM n;"
        "COMMIT;");
    ContextAnswers a;
    a.idle_seconds = 10;
    app.fake.context.set(a);
  }
};

void BM_NudgeAnswer(benchmark::State& st) {
  FilledBreaks f;
  for (auto _ : st) {
    auto r = f.app.call("nudge_answer", {{"kind", "eyes"}, {"choice", "skip"}});
    if (!r) st.SkipWithError(r.error().c_str());
    (void)f.app.fake.events.take();
  }
}
BENCHMARK(BM_NudgeAnswer)->Unit(benchmark::kMicrosecond);

void BM_NudgesMissed(benchmark::State& st) {
  FilledBreaks f;
  for (auto _ : st) benchmark::DoNotOptimize(f.app.call("nudges_missed"));
}
BENCHMARK(BM_NudgesMissed)->Unit(benchmark::kMicrosecond);

void BM_NudgesStatus(benchmark::State& st) {
  FilledBreaks f;
  (void)scheduler_tick(f.app.state());
  for (auto _ : st) benchmark::DoNotOptimize(f.app.call("nudges_status"));
}
BENCHMARK(BM_NudgesStatus)->Unit(benchmark::kMicrosecond);

// Every pass offers a check-in of all five kinds' worth: the due scan, the
// rows and the message.
void BM_PassWithCheckIn(benchmark::State& st) {
  FilledBreaks f;
  (void)scheduler_tick(f.app.state());
  for (auto _ : st) {
    {
      // The guard lives only in this inner block, so the lock is released before scheduler_tick
      // gets the same state. The rewind is inside the timed loop and counts towards the result.
      auto held = f.app.state().scheduler.state.lock();
      SchedulerState& s = **held;
      s.active_secs = {1800, 1800, 3600, 1800, 0};
      s.last_prompt_at.reset();
    }
    // Moves the clock on a second so that each pass sees a later time.
    f.app.fake.clock.advance_ms(1000);
    auto r = scheduler_tick(f.app.state());
    if (!r) st.SkipWithError(r.error().message().c_str());
    (void)f.app.fake.events.take();
  }
}
BENCHMARK(BM_PassWithCheckIn)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
