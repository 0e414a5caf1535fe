/*
 * Reads and writes reminders, their events and the links that notes hold to them. The reminder
 * queries share one SELECT prefix and one row reader, so column order and the soft-delete filter
 * are set in one place. Inserting validates the text and computes the first delivery time before
 * it writes, then reads the row back. Errors from each statement go straight to the caller.
 */
#include "reminders/store.h"

#include <utility>

#include "storage/settings/store.h"

namespace nilora {
namespace {

// NULL and unreadable text both give no value, so one damaged time does not fail the whole query.
std::optional<LocalDateTime> local_minute_column(const sql::Statement& s, int col) {
  auto t = s.opt_text(col);
  if (!t) return std::nullopt;
  return parse_local_datetime(*t);
}

// The column numbers follow the order of kReminderColumns, and the two must change together. An
// unreadable due time becomes a default LocalDateTime, and a damaged rule reads as no rule.
Reminder reminder_from_row(const sql::Statement& s) {
  Reminder r;
  r.id = s.text(0);
  r.text = s.text(1);
  r.due = local_minute_column(s, 2).value_or(LocalDateTime{});
  r.repeat = repeat_rule_from_json(s.opt_text(3));
  r.status = s.text(4);
  r.next_due = local_minute_column(s, 5);
  r.snoozed_until = local_minute_column(s, 6);
  r.after_call = s.int64(7) != 0;
  return r;
}

Result<std::vector<Reminder>> collect(sql::Statement& s) {
  std::vector<Reminder> out;
  for (;;) {
    auto row = s.step();
    if (!row) return fail(row.error());
    // A step without a row marks the end; an error at any step discards the rows gathered so far.
    if (!*row) return out;
    out.push_back(reminder_from_row(s));
  }
}

std::string select_sql(std::string_view condition) {
  std::string sql = "SELECT ";
  sql += kReminderColumns;
  sql += " FROM reminders WHERE deleted_at IS NULL AND ";
  // The condition goes last, so it may carry its own ORDER BY. A top-level OR in it needs
  // parentheses, since AND binds tighter and the second branch would escape the deleted_at filter.
  sql += condition;
  return sql;
}

}  // namespace

Result<Reminder> load_reminder(sql::Connection& db, std::string_view id) {
  auto s = db.prepare(select_sql("id = ?1"));
  if (!s) return fail(s.error());
  if (auto b = s->bind(1, id); !b) return fail(b.error());
  auto row = s->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  return reminder_from_row(*s);
}

Result<std::vector<Reminder>> select_reminders_where(sql::Connection& db, std::string_view condition,
                                                     std::string_view parameter) {
  auto s = db.prepare(select_sql(condition));
  if (!s) return fail(s.error());
  // SQLite reports the highest parameter index, so a condition that repeats ?1, as kDueCondition
  // does, still counts as one.
  const int count = sqlite3_bind_parameter_count(s->handle());
  if (count != 1) {
    return fail(AppError::db("the statement has " + std::to_string(count) + " parameters but 1 was supplied"));
  }
  if (auto b = s->bind(1, parameter); !b) return fail(b.error());
  return collect(*s);
}

Result<std::vector<Reminder>> select_active_reminders(sql::Connection& db) {
  auto s = db.prepare(
      select_sql("status = 'active' ORDER BY CASE WHEN snoozed_until_local IS NULL AND next_due_local IS NULL "
                 "THEN '0' ELSE min(COALESCE(snoozed_until_local, '9'), COALESCE(next_due_local, '9')) END, "
                 "created_at, rowid"));
  if (!s) return fail(s.error());
  return collect(*s);
}

Result<std::set<std::string>> cleared_reminder_ids(sql::Connection& db) {
  auto s = db.prepare("SELECT id FROM reminders WHERE list_cleared = 1 AND deleted_at IS NULL");
  if (!s) return fail(s.error());
  std::set<std::string> ids;
  for (;;) {
    auto row = s->step();
    if (!row) return fail(row.error());
    if (!*row) return ids;
    ids.insert(s->text(0));
  }
}

Status insert_reminder_event(sql::Connection& db, int64_t at_ms, std::string_view reminder_id,
                             std::string_view kind) {
  const std::string at = format_utc_iso(at_ms);
  // ?4 fills three columns, so the event time and both row stamps are identical.
  auto r = db.execute(
      "INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?4, ?4)",
      new_id(), reminder_id, kind, at);
  if (!r) return fail(r.error());
  return {};
}

Result<BreakHours> load_break_hours(sql::Connection& db) {
  // The same reader as the scheduler's rest, so that both agree on the hours,
  // also when a stored value is damaged.
  auto prefs = load_settings(db);
  if (!prefs) return fail(prefs.error());
  return break_hours_window(prefs->active_from, prefs->active_until);
}

BreakHoursSource break_hours_from(sql::Connection& db) {
  // The lambda holds a reference, so the connection must outlive the source. Each call reads the
  // settings afresh.
  return [&db] { return load_break_hours(db); };
}

Result<Reminder> insert_reminder(sql::Connection& db, const ClockReading& now, std::string_view text,
                                 const LocalDateTime& due, const std::optional<RepeatRule>& rule) {
  auto cleaned = clean_reminder_text(text);
  if (!cleaned) return fail(cleaned.error());
  auto next = reminder_next_due(break_hours_from(db), now.local, due, rule);
  if (!next) return fail(next.error());
  const std::string id = new_id();
  const std::string stamp = format_utc_iso(now.utc_ms);
  const std::optional<std::string> rule_text =
      rule ? std::optional<std::string>(repeat_rule_text(*rule)) : std::nullopt;
  // due_local keeps the time asked for, while next_due_local holds the computed one. With break
  // hours 08:00 to 21:00, a 30-minute interval due at 22:00 stores 22:00 and 08:00 of the next
  // day.
  auto r = db.execute(
      "INSERT INTO reminders (id, text, due_local, repeat_rule, status, next_due_local, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, 'active', ?5, ?6, ?6)",
      id, *cleaned, format_local_minute(due), rule_text, format_local_minute(*next), stamp);
  if (!r) return fail(r.error());
  return load_reminder(db, id);
}

Status set_after_call(sql::Connection& db, std::string_view id) {
  // updated_at is left alone here.
  auto r = db.execute("UPDATE reminders SET after_call = 1 WHERE id = ?1", id);
  if (!r) return fail(r.error());
  return {};
}

Status delete_reminder(sql::Connection& db, std::string_view id) {
  // Loading first makes an unknown or soft-deleted id answer not_found before anything is removed.
  auto found = load_reminder(db, id);
  if (!found) return fail(found.error());
  // Events and note links go before the row they refer to. A failure partway leaves the earlier
  // statements applied unless the caller has a transaction open to roll back.
  for (std::string_view sql : {"DELETE FROM reminder_events WHERE reminder_id = ?1",
                               "UPDATE notes SET reminder_id = NULL WHERE reminder_id = ?1",
                               "DELETE FROM reminders WHERE id = ?1"}) {
    if (auto r = db.execute(sql, id); !r) return fail(r.error());
  }
  return {};
}

}  // namespace nilora
