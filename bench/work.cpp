// Work list, daily plan and report costs with a large store: 10,000 tasks in
// 100 projects (a fifth finished, a tenth planned for today), and a year of
// history: 15,000 break events, 3,650 reminder events and 1,460 focus sessions.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "storage/database.h"
#include "storage/migrations.h"
#include "work/daily.h"
#include "work/report.h"
#include "work/snapshot.h"
#include "work/tasks.h"

namespace nilora {
namespace {

// One Store is filled on first use and shared by all the benchmarks, with its dates counted back
// from the fixed time in now_reading, so results don't depend on the day of the run. The read
// benchmarks time a query together with its conversion to JSON and check the result's shape, so an
// empty answer can't pass as a fast one. BM_TaskAction is the one that writes, and it runs last.
constexpr int kProjects = 100;
constexpr int kTasks = 10000;
constexpr int kBreakEvents = 15000;
constexpr int kReminderEvents = 3650;
constexpr int kFocusSessions = 1460;

// 2025-06-30 10:00 local at UTC+05:30.
ClockReading now_reading() {
  // The offset is taken off to get UTC, 04:30 here, and passed along so that the reading's local
  // time is 10:00 again.
  return reading_from((local_minutes(*parse_local_datetime("2025-06-30T10:00")) - 330) * 60000, 330);
}

struct Store {
  std::filesystem::path dir;
  sql::Connection conn;
  std::vector<std::string> project_ids;
  std::string task_id;

  Store() {
    dir = std::filesystem::temp_directory_path() / ("nilora-bench-" + new_id());
    std::filesystem::create_directories(dir);
    conn = std::move(*open_database(dir));
    if (!run_migrations(conn)) std::abort();
    auto tx = sql::Transaction::begin(conn, "BEGIN IMMEDIATE");
    const ClockReading now = now_reading();
    const int64_t now_ms = now.utc_ms;
    const std::string today = "2025-06-30";
    auto project = conn.prepare("INSERT INTO work_projects (id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)");
    for (int p = 0; p < kProjects; ++p) {
      project_ids.push_back(new_id());
      // 37 shares no factor with 100, so each number is used once but out of order: 0, 37, 74, 11.
      // Sorting by name therefore has real work to do.
      project->bind_all(project_ids.back(), "Project " + std::to_string((p * 37) % kProjects), format_utc_iso(now_ms));
      project->run();
      project->reset();
    }
    auto task = conn.prepare(
        "INSERT INTO work_tasks (id, text, project_id, completed, priority, created_at, updated_at, created_day, "
        "planned_for, completed_on) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, ?9)");
    for (int i = 0; i < kTasks; ++i) {
      const std::string id = new_id();
      // Task 5001 is open, planned for today and without priority, so the first action in
      // BM_TaskAction is a real change.
      if (i == kTasks / 2 + 1) task_id = id;
      const bool done = i % 5 == 0;
      // Tasks are made 15 minutes apart, going back about 104 days.
      const int64_t made = now_ms - static_cast<int64_t>(i) * 3600 * 1000 / 4;
      // The day is the local one. Task 19 was made at 05:15 on 30 June local time, which is still
      // 23:45 on the 29th in UTC.
      const std::string day = format_local_day(reading_from(made, 330).local);
      // A tenth is planned for today and another tenth for the day it was made, which is mostly in
      // the past. Neither remainder is a multiple of five, so no planned task is finished.
      const std::optional<std::string> planned = i % 10 == 1 ? std::optional<std::string>(today)
                                                 : i % 10 == 2 ? std::optional<std::string>(day)
                                                               : std::nullopt;
      // Only tasks 1 and 2 get priority, since task 0 is done.
      task->bind_all(id, "task " + std::to_string(i), project_ids[static_cast<size_t>(i % kProjects)], done,
                     !done && i < 3, format_utc_iso(made), day, planned,
                     done ? std::optional<std::string>(day) : std::nullopt);
      task->run();
      task->reset();
    }
    // Five kinds against six choices: the pairing repeats only after 30 rows, so every kind occurs
    // with every choice.
    static constexpr const char* kKinds[] = {"move", "eyes", "water", "stretch", "break"};
    static constexpr const char* kChoices[] = {"done", "later", "skip", "dismissed", "done", "done"};
    auto brk = conn.prepare(
        "INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?3, "
        "?3)");
    // 64-bit, because the products below reach about 4.7e14. Multiplying before dividing spreads
    // the rows evenly over the year, about 35 minutes apart for the breaks.
    const int64_t year_ms = 365LL * 86400 * 1000;
    for (int i = 0; i < kBreakEvents; ++i) {
      const std::string at = format_utc_iso(now_ms - year_ms * i / kBreakEvents);
      brk->bind_all(new_id(), kKinds[i % 5], at, kChoices[i % 6]);
      brk->run();
      brk->reset();
    }
    auto rem = conn.prepare(
        "INSERT INTO reminders (id, text, due_local, next_due_local, created_at, updated_at) VALUES (?1, 'r', ?2, ?2, "
        "?3, ?3)");
    // All the reminder events belong to this single reminder.
    const std::string reminder = new_id();
    rem->bind_all(reminder, "2025-07-01T09:00", format_utc_iso(now_ms));
    rem->run();
    static constexpr const char* kEvents[] = {"delivered", "done", "snoozed", "skipped"};
    auto ev = conn.prepare(
        "INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4, "
        "?4)");
    for (int i = 0; i < kReminderEvents; ++i) {
      ev->bind_all(new_id(), reminder, kEvents[i % 4], format_utc_iso(now_ms - year_ms * i / kReminderEvents));
      ev->run();
      ev->reset();
    }
    auto focus = conn.prepare(
        "INSERT INTO focus_sessions (id, started_at, planned_minutes, ended_at, outcome, created_at, updated_at) "
        "VALUES (?1, ?2, 25, ?3, ?4, ?2, ?2)");
    for (int i = 0; i < kFocusSessions; ++i) {
      // The newest session starts an hour before now, so even that one has ended, at 09:25. The
      // others follow at six-hour steps into the past.
      const int64_t start = now_ms - 3600 * 1000 - year_ms * i / kFocusSessions;
      focus->bind_all(new_id(), format_utc_iso(start), format_utc_iso(start + 25 * 60000),
                      i % 3 ? "finished" : "stopped");
      focus->run();
      focus->reset();
    }
    tx->commit();
  }
  ~Store() {
    // Closes the database before its directory is deleted.
    conn = sql::Connection();
    std::filesystem::remove_all(dir);
  }
};

Store& store() {
  static Store s;
  return s;
}

void BM_WorkSnapshotAllOpen(benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) {
    auto r = read_work_snapshot(s.conn, std::nullopt, false, static_cast<uint32_t>(state.range(0)));
    // Also checks that the page is full and that all 100 projects are listed.
    if (!r || r->tasks.size() != kWorkPageSize || r->projects.size() != kProjects) state.SkipWithError("bad snapshot");
    benchmark::DoNotOptimize(work_snapshot_to_json(*r));
  }
}
// 8,000 tasks are open, so the arguments compare the first page with the last 50 tasks.
BENCHMARK(BM_WorkSnapshotAllOpen)->Arg(0)->Arg(7950)->Unit(benchmark::kMillisecond);

void BM_WorkSnapshotOneProjectDone(benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) {
    auto r = read_work_snapshot(s.conn, s.project_ids[7], true, 0);
    if (!r) state.SkipWithError("bad snapshot");
    benchmark::DoNotOptimize(work_snapshot_to_json(*r));
  }
}
BENCHMARK(BM_WorkSnapshotOneProjectDone)->Unit(benchmark::kMillisecond);

void BM_DailySnapshot(benchmark::State& state) {
  Store& s = store();
  const ClockReading now = now_reading();
  for (auto _ : state) {
    auto r = read_daily_snapshot(s.conn, now, 0, 0);
    if (!r || r->today.empty() || r->pending.size() != kWorkPageSize) state.SkipWithError("bad daily snapshot");
    benchmark::DoNotOptimize(daily_snapshot_to_json(*r));
  }
}
BENCHMARK(BM_DailySnapshot)->Unit(benchmark::kMillisecond);

void BM_Report(benchmark::State& state) {
  Store& s = store();
  const ClockReading now = now_reading();
  for (auto _ : state) {
    auto r = build_report(s.conn, now, static_cast<uint32_t>(state.range(0)));
    if (!r || r->streak == 0) state.SkipWithError("bad report");
    benchmark::DoNotOptimize(report_to_json(*r));
  }
}
// The same report over a short and a long span, to show how the cost grows with the days covered.
BENCHMARK(BM_Report)->Arg(7)->Arg(90)->Unit(benchmark::kMillisecond);

// A star on and off, each a committed write transaction on the file.
void BM_TaskAction(benchmark::State& state) {
  Store& s = store();
  const ClockReading now = now_reading();
  // The starting version is read from the store, as each action has to be given the task's current
  // version.
  auto task = find_task(s.conn, s.task_id);
  int64_t version = task ? task->version : 0;
  bool on = false;
  for (auto _ : state) {
    auto r = apply_task_action(s.conn, now, s.task_id, version, on ? TaskAction::Deprioritize : TaskAction::Prioritize);
    if (!r) {
      state.SkipWithError(r.error().message().c_str());
      break;
    }
    // Carry the new version into the next call and swap the action, so that every iteration
    // changes the row instead of repeating a state it already has.
    version = r->version;
    on = !on;
  }
}
BENCHMARK(BM_TaskAction)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nilora

BENCHMARK_MAIN();
