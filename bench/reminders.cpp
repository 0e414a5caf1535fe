// Reminder costs with a large store: 100,000 active reminders spread over the
// coming year (a few snoozed), 100,000 history rows, and a handful due now.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "scheduler/core_state.h"
#include "reminders/actions.h"
#include "scheduler/reminder_delivery.h"
#include "storage/database.h"
#include "storage/migrations.h"

namespace nilora {
namespace {

// The benchmarks share one Store, built on first use, and pass fixed clock readings to the
// reminder functions instead of real time. Two of them also write to it: the five-due benchmark
// makes the same five rows due again before each delivery, and the batch benchmark adds rows. The
// batch comes last, so the others measure the store before it grows.
constexpr int kReminders = 100000;
constexpr int kDueNow = 5;

// Reads the text as local time with an offset of 0, so local time and UTC are the same here. The
// text must parse, as the result is used unchecked.
ClockReading at(const char* local) { return reading_from(local_minutes(*parse_local_datetime(local)) * 60000, 0); }

struct Store {
  std::filesystem::path dir;
  sql::Connection conn;

  Store() {
    dir = std::filesystem::temp_directory_path() / ("nilora-bench-" + new_id());
    std::filesystem::create_directories(dir);
    conn = std::move(*open_database(dir));
    if (!run_migrations(conn)) std::abort();
    auto tx = sql::Transaction::begin(conn, "BEGIN IMMEDIATE");
    auto ins = conn.prepare(
        "INSERT INTO reminders (id, text, due_local, repeat_rule, next_due_local, snoozed_until_local, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?3, ?5, ?6, ?6)");
    auto ev = conn.prepare(
        "INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4, ?4)");
    // Everything is placed around this noon. The first five reminders are due at 11:59; the others
    // are spread by steps of 5261 minutes, wrapped at a year. 5261 shares no factor with 365 *
    // 1440, so no two of them fall on the same minute.
    const int64_t base = local_minutes(*parse_local_datetime("2025-01-06T12:00"));
    for (int i = 0; i < kReminders; ++i) {
      const std::string id = new_id();
      // The first few are due now; the rest lie between tomorrow and a year ahead.
      const int64_t due = i < kDueNow ? base - 1 : base + 1440 + (static_cast<int64_t>(i) * 5261) % (365 * 1440);
      const std::optional<std::string> rule =
          i % 3 == 0 ? std::optional<std::string>(R"({"freq":"daily"})") : std::nullopt;
      // One in a hundred, 1,000 in all, is snoozed to half an hour after its due time.
      const std::optional<std::string> snooze =
          i % 100 == 7 ? std::optional<std::string>(format_local_minute(civil_from_minutes(due + 30))) : std::nullopt;
      // created_at rises by a minute with i, so the oldest five rows are the five due ones.
      // BM_DeliveryPhaseFiveDue finds them by that order.
      ins->bind_all(id, "reminder " + std::to_string(i), format_local_minute(civil_from_minutes(due)), rule, snooze,
                    format_utc_iso((base - 100000 + i) * 60000));
      ins->run();
      ins->reset();
      ev->bind_all(new_id(), id, i % 2 ? "delivered" : "done", format_utc_iso((base - 200000 + i) * 60000));
      ev->run();
      ev->reset();
    }
    tx->commit();
    conn.exec_batch("ANALYZE");
  }
  ~Store() {
    conn = sql::Connection();
    std::filesystem::remove_all(dir);
  }
};

Store& store() {
  static Store s;
  return s;
}

void BM_DeliveryPhaseNothingDue(benchmark::State& state) {
  Store& s = store();
  SchedulerState st;
  // An hour before the base time, when even the 11:59 reminders still lie ahead.
  const ClockReading now = at("2025-01-06T11:00");
  for (auto _ : state) {
    auto r = run_reminder_phase(s.conn, st, now, {});
    if (!r || *r) state.SkipWithError("unexpected delivery");
  }
}
BENCHMARK(BM_DeliveryPhaseNothingDue)->Unit(benchmark::kMillisecond);

void BM_DeliveryPhaseFiveDue(benchmark::State& state) {
  Store& s = store();
  const ClockReading now = at("2025-01-06T12:00");
  for (auto _ : state) {
    // Making the rows due again is left out of the timing. The fresh SchedulerState keeps anything
    // remembered from one delivery out of the next.
    state.PauseTiming();
    s.conn.execute(
        "UPDATE reminders SET next_due_local = '2025-01-06T11:59' WHERE id IN (SELECT id FROM reminders "
        "ORDER BY created_at LIMIT ?1)",
        kDueNow);
    SchedulerState st;
    state.ResumeTiming();
    auto r = run_reminder_phase(s.conn, st, now, {});
    if (!r || !*r || (*r)->items.size() != kDueNow) state.SkipWithError("expected five due reminders");
  }
}
BENCHMARK(BM_DeliveryPhaseFiveDue)->Unit(benchmark::kMillisecond);

void BM_RemindersToday(benchmark::State& state) {
  Store& s = store();
  const ClockReading now = at("2025-01-06T12:00");
  for (auto _ : state) {
    auto r = build_reminders_today(s.conn, now);
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RemindersToday)->Unit(benchmark::kMillisecond);

void BM_CreateBatchOf64(benchmark::State& state) {
  Store& s = store();
  const ClockReading now = at("2025-01-06T12:00");
  std::vector<ReminderInput> items(64, ReminderInput{"stretch and drink water", *parse_local_datetime("2025-02-01T09:00"),
                                                     RepeatRule::weekdays(), false});
  for (auto _ : state) {
    auto r = create_reminders_batch(s.conn, now, items);
    if (!r) state.SkipWithError(r.error().message().c_str());
  }
}
// The fixed count limits the growth to 50 * 64 = 3,200 reminders.
BENCHMARK(BM_CreateBatchOf64)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace nilora

BENCHMARK_MAIN();
