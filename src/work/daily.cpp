/*
 * Loads and saves the plan of the current business day and builds the daily snapshot around it.
 * Saving and the snapshot each work out the day once from the clock reading, and every query they
 * make uses that one value. A save relies on the version from load_daily_plan, both to refuse
 * stale drafts and to choose between insert and update. The snapshot counts the tasks before it
 * reads them, because the page offsets depend on the totals.
 */
#include "work/daily.h"

#include "work/business_day.h"
#include "work/snapshot.h"

namespace nilora {

Result<DailyPlan> load_daily_plan(sql::Connection& db, const std::string& day) {
  auto st = db.prepare("SELECT " + std::string(kPlanColumns) + " FROM daily_plans WHERE day = ?1 AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(day); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // A day without a row is no error: the caller gets a blank plan that carries the day.
  if (!*row) {
    DailyPlan empty;
    empty.day = day;
    return empty;
  }
  return plan_from_row(*st);
}

Result<DailyPlan> save_daily_plan(sql::Connection& db, const ClockReading& now, const PlanInput& input) {
  const std::string day = business_day(now);
  // A draft opened on 10 May and sent at 04:00 on 11 May still names the 10th, so it is refused
  // instead of landing on the new day's plan.
  if (input.day != day) return fail(AppError::invalid("A new day has started. Copy your draft, then reopen Today."));
  // The texts are checked before the transaction opens, and what check_text returns is stored, not
  // the raw input.
  auto goal = check_text(input.goal, kGoalMax, false);
  if (!goal) return fail(goal.error());
  auto reflection = check_text(input.reflection, kReflectionMax, false);
  if (!reflection) return fail(reflection.error());
  auto next_step = check_text(input.next_step, kPlanNextStepMax, false);
  if (!next_step) return fail(next_step.error());

  // IMMEDIATE takes SQLite's write lock at the start, so no other connection can change the row
  // between the version check and the write.
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  auto stored = load_daily_plan(db, day);
  if (!stored) return stored;
  // If two pages both loaded version 3, the first save makes it 4 and the second, still sending 3,
  // is refused.
  if (stored->version != input.version) {
    return fail(AppError::invalid("This plan changed. Copy your draft, then reload the page."));
  }
  const std::string stamp = format_utc_iso(now.utc_ms);
  // Version 0 stands for a day with no row. The insert leaves the version to the column's default,
  // which must not be 0, or the next save would try to insert the day again.
  Result<int64_t> written = stored->version != 0
                                ? db.execute("UPDATE daily_plans SET goal = ?2, reflection = ?3, next_step = ?4, "
                                             "reviewed = ?5, version = version + 1, updated_at = ?6 WHERE day = ?1",
                                             day, *goal, *reflection, *next_step, input.reviewed, stamp)
                                : db.execute("INSERT INTO daily_plans (id, day, goal, reflection, next_step, reviewed, "
                                             "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                                             new_id(), day, *goal, *reflection, *next_step, input.reviewed, stamp);
  if (!written) return fail(written.error());
  // Read back before the commit, so the answer carries the new version and a failed read returns
  // without committing.
  auto saved = load_daily_plan(db, day);
  if (!saved) return saved;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return saved;
}

// The condition goes into the SQL text as it is, so it must be a fixed fragment and never user
// input; only the day is bound, as ?1. With whole_table, NOT INDEXED keeps SQLite from choosing an
// index.
Result<uint32_t> count_tasks_where(sql::Connection& db, std::string_view condition, const std::string& day,
                                   bool whole_table) {
  return query_count(db,
                     std::string("SELECT COUNT(*) FROM work_tasks") + (whole_table ? " NOT INDEXED" : "") + " WHERE " +
                         std::string(condition),
                     day);
}

Result<std::vector<WorkTask>> query_task_page(sql::Connection& db, std::string_view condition, const std::string& day,
                                              uint32_t offset, bool whole_table) {
  // The page is chosen on the sort keys alone and only its rows are read
  // whole, so a long list is never sorted with every task's text.
  static constexpr std::string_view kOrder = " ORDER BY completed, priority DESC, created_at, id";
  // The order is given twice because IN yields a set without order: the inner one picks the page,
  // the outer one sorts it. Ending on id settles ties, so equal tasks keep their places from one
  // page to the next. The condition may use only ?1, as ?2 and ?3 are the limit and offset.
  return read_rows<WorkTask>(db,
                             "SELECT " + std::string(kTaskColumns) +
                                 " FROM work_tasks WHERE rowid IN (SELECT rowid FROM work_tasks" +
                                 (whole_table ? " NOT INDEXED" : "") + " WHERE " + std::string(condition) +
                                 std::string(kOrder) + " LIMIT ?2 OFFSET ?3)" + std::string(kOrder),
                             task_from_row, day, kWorkPageSize, offset);
}

Result<DailySnapshot> read_daily_snapshot(sql::Connection& db, const ClockReading& now, uint32_t today_offset,
                                          uint32_t pending_offset) {
  const std::string day = business_day(now);
  DailySnapshot s;
  auto today_total = count_tasks_where(db, kTodayTasks, day);
  if (!today_total) return fail(today_total.error());
  auto pending_total = count_tasks_where(db, kPendingTasks, day, true);
  if (!pending_total) return fail(pending_total.error());
  s.today_total = *today_total;
  s.pending_total = *pending_total;
  s.today_offset = page_offset(today_offset, s.today_total);
  s.pending_offset = page_offset(pending_offset, s.pending_total);
  auto done = count_tasks_where(db, kDoneTodayTasks, day);
  if (!done) return fail(done.error());
  s.done = *done;

  // Days are "YYYY-MM-DD" text, so comparing them as strings follows the calendar. Days without a
  // plan take up none of the seven places.
  auto history = read_rows<DailyPlan>(db,
                                      "SELECT " + std::string(kPlanColumns) +
                                          " FROM daily_plans WHERE deleted_at IS NULL AND day < ?1 ORDER BY day DESC "
                                          "LIMIT 7",
                                      plan_from_row, day);
  if (!history) return fail(history.error());
  s.history = std::move(*history);
  auto plan = load_daily_plan(db, day);
  if (!plan) return fail(plan.error());
  s.plan = std::move(*plan);
  // The history runs newest first, so this is the last day that has a plan, not always yesterday:
  // on a Monday it may be Friday's.
  if (!s.history.empty()) s.previous = s.history.front();

  auto today = query_task_page(db, kTodayTasks, day, s.today_offset);
  if (!today) return fail(today.error());
  s.today = std::move(*today);
  auto pending = query_task_page(db, kPendingTasks, day, s.pending_offset, true);
  if (!pending) return fail(pending.error());
  s.pending = std::move(*pending);
  return s;
}

nlohmann::ordered_json daily_snapshot_to_json(const DailySnapshot& s) {
  nlohmann::ordered_json j;
  j["plan"] = plan_to_json(s.plan);
  // With no earlier plan the key is still sent, as null.
  j["previous"] = s.previous ? plan_to_json(*s.previous) : nlohmann::ordered_json(nullptr);
  j["today"] = task_list_to_json(s.today);
  j["pending"] = task_list_to_json(s.pending);
  j["todayTotal"] = s.today_total;
  j["pendingTotal"] = s.pending_total;
  j["done"] = s.done;
  j["todayOffset"] = s.today_offset;
  j["pendingOffset"] = s.pending_offset;
  j["pageSize"] = kWorkPageSize;
  j["history"] = plan_list_to_json(s.history);
  return j;
}

}  // namespace nilora
