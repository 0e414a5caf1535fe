/*
 * Keeps the rows of focus_sessions and the in-memory record of the running session in step.
 * start_focus and end_focus touch only the table; the functions taking a FocusState build on them
 * and replace or drop the tracked run only after the write has succeeded. Stop and expiry act on
 * the tracked run alone, so an open row left by an earlier run must go through restore_focus
 * first. Each call works from the one now_ms it is given.
 */
#include "focus/sessions.h"

#include <algorithm>

#include "clock/clock.h"
#include "work/projects.h"
#include "work/tasks.h"

namespace nilora {

namespace {

constexpr int64_t kMinuteMs = 60'000;

FocusRun run_of(const FocusSession& s, int64_t ends_at_ms) { return FocusRun{s, ends_at_ms, s.planned_minutes}; }

}  // namespace

Result<FocusSession> start_focus(sql::Connection& db, int64_t now_ms, uint32_t minutes,
                                 const std::optional<std::string>& task_id) {
  if (minutes < 5 || minutes > 180) return fail(AppError::invalid("focus must be 5 to 180 minutes"));
  // IMMEDIATE takes SQLite's write lock at once, so no other connection can complete the task or
  // open a session between the checks below and the insert.
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  if (task_id) {
    auto task = find_task(db, *task_id);
    if (!task) return fail(task.error());
    if (task->completed) return fail(AppError::invalid("Reopen this task before starting focus"));
    if (auto p = require_project(db, task->project_id); !p) return fail(p.error());
  }
  auto open = current_focus(db);
  if (!open) return fail(open.error());
  if (*open) {
    if (task_id) return fail(AppError::invalid("Finish or stop your current focus session first"));
    // Runs inside the same transaction, so the old session's close and the new row are committed
    // together.
    if (auto r = end_focus(db, now_ms, (*open)->id, false); !r) return fail(r.error());
  }
  FocusSession s{new_id(), format_utc_iso(now_ms), minutes, task_id};
  auto ins = db.execute(
      "INSERT INTO focus_sessions (id, started_at, planned_minutes, task_id, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?2, ?2)",
      s.id, s.started_at, minutes, task_id);
  if (!ins) return fail(ins.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return s;
}

Status end_focus(sql::Connection& db, int64_t now_ms, const std::string& session_id, bool finished) {
  int64_t end_ms = now_ms;
  if (finished) {
    auto st = db.prepare("SELECT started_at, planned_minutes FROM focus_sessions WHERE id = ?1");
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(session_id); !b) return fail(b.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (*row) {
      auto started = st->get_text(0);
      if (!started) return fail(started.error());
      auto minutes = st->get_int64(1);
      if (!minutes) return fail(minutes.error());
      // A late close does not lengthen the session: 25 minutes started at 10:00 and closed at
      // 11:00 end at 10:25, while a close at 10:20 ends at 10:20.
      if (auto start = parse_utc_iso(*started)) end_ms = std::min(now_ms, *start + *minutes * kMinuteMs);
    }
  }
  // updated_at takes the real moment of the write, even when ended_at lies earlier.
  auto r = db.execute(
      "UPDATE focus_sessions SET ended_at = ?2, outcome = ?3, updated_at = ?4 WHERE id = ?1 AND ended_at IS NULL",
      session_id, format_utc_iso(end_ms), finished ? "finished" : "stopped", format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

Result<FocusSession> track_new_focus(FocusState& focus, BreaksState& breaks, sql::Connection& db, int64_t now_ms,
                                     uint32_t minutes, const std::optional<std::string>& task_id) {
  // A refused or failed start returns before any state changes, so a session already tracked stays
  // tracked.
  auto s = start_focus(db, now_ms, minutes, task_id);
  if (!s) return fail(s.error());
  focus.focus = run_of(*s, now_ms + static_cast<int64_t>(minutes) * kMinuteMs);
  focus.focus_loaded = true;
  focus.focus_done.reset();
  breaks.pending_kinds.clear();
  breaks.pending_since.reset();
  return s;
}

Status restore_focus(FocusState& focus, sql::Connection& db, int64_t now_ms) {
  if (focus.focus_loaded) return {};
  focus.focus_loaded = true;
  auto open = current_focus(db);
  if (!open) return fail(open.error());
  if (!*open) return {};
  const FocusSession& s = **open;
  // An unreadable start counts as now, which gives the session its full planned length again.
  const int64_t start = parse_utc_iso(s.started_at).value_or(now_ms);
  const int64_t end = start + static_cast<int64_t>(s.planned_minutes) * kMinuteMs;
  if (end > now_ms) {
    focus.focus = run_of(s, end);
    return {};
  }
  // focus_done stays unset here, which is why nothing is reported later.
  return end_focus(db, now_ms, s.id, true);
}

Status stop_focus(FocusState& focus, sql::Connection& db, int64_t now_ms) {
  if (!focus.focus) return {};
  if (auto r = end_focus(db, now_ms, focus.focus->session.id, false); !r) return r;
  focus.focus.reset();
  return {};
}

Status expire_focus(FocusState& focus, sql::Connection& db, int64_t now_ms) {
  // The end itself counts as passed, as in restore_focus.
  if (!focus.focus || now_ms < focus.focus->ends_at_ms) return {};
  if (auto r = end_focus(db, now_ms, focus.focus->session.id, true); !r) return r;
  // Moved out before the reset, which destroys the tracked run, because the result still needs its
  // minutes and task.
  FocusRun run = std::move(*focus.focus);
  focus.focus.reset();
  focus.focus_done = FocusDone{run.planned_minutes, std::move(run.session.task_id)};
  return {};
}

std::vector<NudgeKind> focus_done_kinds(const std::vector<NudgeSetting>& settings) {
  std::vector<NudgeKind> kinds;
  // Keeps the order of the settings given; the list is empty when neither kind is enabled.
  for (const NudgeSetting& s : settings)
    if (s.enabled && (s.kind == NudgeKind::Move || s.kind == NudgeKind::Water)) kinds.push_back(s.kind);
  return kinds;
}

}  // namespace nilora
