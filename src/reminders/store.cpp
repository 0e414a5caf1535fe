#include "reminders/store.h"

#include <utility>

namespace nilora {
namespace {

AppError db_error(sqlite3* db) { return AppError::db(sqlite3_errmsg(db)); }

class Statement {
 public:
  ~Statement() { sqlite3_finalize(stmt_); }
  static Result<Statement> prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return fail(db_error(db));
    }
    return Statement(db, stmt);
  }
  Statement(Statement&& o) noexcept : db_(o.db_), stmt_(std::exchange(o.stmt_, nullptr)) {}

  Status bind(int index, const std::optional<std::string>& value) {
    int rc = value ? sqlite3_bind_text(stmt_, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT)
                   : sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) return fail(db_error(db_));
    return {};
  }
  int parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }
  // true: a row is ready; false: done.
  Result<bool> step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(db_error(db_));
  }
  std::optional<std::string> text(int col) const {
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
  }
  int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

std::optional<LocalDateTime> local_minute_column(const Statement& s, int col) {
  auto t = s.text(col);
  if (!t) return std::nullopt;
  return parse_local_datetime(*t);
}

Reminder reminder_from_row(const Statement& s) {
  Reminder r;
  r.id = s.text(0).value_or("");
  r.text = s.text(1).value_or("");
  r.due = local_minute_column(s, 2).value_or(LocalDateTime{});
  r.repeat = repeat_rule_from_json(s.text(3));
  r.status = s.text(4).value_or("");
  r.next_due = local_minute_column(s, 5);
  r.snoozed_until = local_minute_column(s, 6);
  r.after_call = s.integer(7) != 0;
  return r;
}

Result<std::vector<Reminder>> collect(Statement& s) {
  std::vector<Reminder> out;
  for (;;) {
    auto row = s.step();
    if (!row) return fail(row.error());
    if (!*row) return out;
    out.push_back(reminder_from_row(s));
  }
}

std::string select_sql(std::string_view condition) {
  std::string sql = "SELECT ";
  sql += kReminderColumns;
  sql += " FROM reminders WHERE deleted_at IS NULL AND ";
  sql += condition;
  return sql;
}

}  // namespace

Result<int> execute(sqlite3* db, std::string_view sql, const std::vector<std::optional<std::string>>& params) {
  auto s = Statement::prepare(db, sql);
  if (!s) return fail(s.error());
  for (size_t i = 0; i < params.size(); ++i) {
    if (auto b = s->bind(static_cast<int>(i + 1), params[i]); !b) return fail(b.error());
  }
  for (;;) {
    auto row = s->step();
    if (!row) return fail(row.error());
    if (!*row) break;
  }
  return sqlite3_changes(db);
}

Result<Transaction> Transaction::begin(sqlite3* db) {
  if (auto r = execute(db, "BEGIN IMMEDIATE"); !r) return fail(r.error());
  return Transaction(db);
}

Transaction::~Transaction() {
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit() {
  auto r = execute(db_, "COMMIT");
  if (!r) return fail(r.error());
  db_ = nullptr;
  return {};
}

Result<Reminder> load_reminder(sqlite3* db, std::string_view id) {
  auto s = Statement::prepare(db, select_sql("id = ?1"));
  if (!s) return fail(s.error());
  if (auto b = s->bind(1, std::string(id)); !b) return fail(b.error());
  auto row = s->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  return reminder_from_row(*s);
}

Result<std::vector<Reminder>> select_reminders_where(sqlite3* db, std::string_view condition,
                                                     std::string_view parameter) {
  auto s = Statement::prepare(db, select_sql(condition));
  if (!s) return fail(s.error());
  if (s->parameter_count() != 1) {
    return fail(AppError::db("expected 1 parameter but the statement has " + std::to_string(s->parameter_count())));
  }
  if (auto b = s->bind(1, std::string(parameter)); !b) return fail(b.error());
  return collect(*s);
}

Result<std::vector<Reminder>> select_active_reminders(sqlite3* db) {
  auto s = Statement::prepare(
      db, select_sql("status = 'active' ORDER BY CASE WHEN snoozed_until_local IS NULL AND next_due_local IS NULL "
                     "THEN '0' ELSE min(COALESCE(snoozed_until_local, '9'), COALESCE(next_due_local, '9')) END, "
                     "created_at"));
  if (!s) return fail(s.error());
  return collect(*s);
}

Result<std::set<std::string>> cleared_reminder_ids(sqlite3* db) {
  auto s = Statement::prepare(db, "SELECT id FROM reminders WHERE list_cleared = 1 AND deleted_at IS NULL");
  if (!s) return fail(s.error());
  std::set<std::string> ids;
  for (;;) {
    auto row = s->step();
    if (!row) return fail(row.error());
    if (!*row) return ids;
    ids.insert(s->text(0).value_or(""));
  }
}

Status insert_reminder_event(sqlite3* db, int64_t at_ms, std::string_view reminder_id, std::string_view kind) {
  const std::string at = format_utc_iso(at_ms);
  auto r = execute(db,
                   "INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?4, ?4)",
                   {new_id(), std::string(reminder_id), std::string(kind), at});
  if (!r) return fail(r.error());
  return {};
}

Result<BreakHours> load_break_hours(sqlite3* db) {
  auto s = Statement::prepare(
      db, "SELECT key, value FROM preferences WHERE key IN ('activeFrom', 'activeUntil') AND deleted_at IS NULL");
  if (!s) return fail(s.error());
  std::string from = "08:00", until = "21:00";
  for (;;) {
    auto row = s->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto parsed = nlohmann::json::parse(s->text(1).value_or(""), nullptr, false);
    std::string value = parsed.is_string() ? parsed.get<std::string>() : std::string();
    (s->text(0) == "activeFrom" ? from : until) = value;
  }
  return break_hours_window(from, until);
}

BreakHoursSource break_hours_from(sqlite3* db) {
  return [db] { return load_break_hours(db); };
}

Result<Reminder> insert_reminder(sqlite3* db, const ClockReading& now, std::string_view text,
                                 const LocalDateTime& due, const std::optional<RepeatRule>& rule) {
  auto cleaned = clean_reminder_text(text);
  if (!cleaned) return fail(cleaned.error());
  auto next = reminder_next_due(break_hours_from(db), now.local, due, rule);
  if (!next) return fail(next.error());
  const std::string id = new_id();
  const std::string stamp = format_utc_iso(now.utc_ms);
  auto r = execute(db,
                   "INSERT INTO reminders (id, text, due_local, repeat_rule, status, next_due_local, created_at, "
                   "updated_at) VALUES (?1, ?2, ?3, ?4, 'active', ?5, ?6, ?6)",
                   {id, *cleaned, format_local_minute(due),
                    rule ? std::optional<std::string>(repeat_rule_text(*rule)) : std::nullopt,
                    format_local_minute(*next), stamp});
  if (!r) return fail(r.error());
  return load_reminder(db, id);
}

Status set_after_call(sqlite3* db, std::string_view id) {
  auto r = execute(db, "UPDATE reminders SET after_call = 1 WHERE id = ?1", {std::string(id)});
  if (!r) return fail(r.error());
  return {};
}

Status delete_reminder(sqlite3* db, std::string_view id) {
  auto found = load_reminder(db, id);
  if (!found) return fail(found.error());
  const std::optional<std::string> key = std::string(id);
  for (std::string_view sql : {"DELETE FROM reminder_events WHERE reminder_id = ?1",
                               "UPDATE notes SET reminder_id = NULL WHERE reminder_id = ?1",
                               "DELETE FROM reminders WHERE id = ?1"}) {
    if (auto r = execute(db, sql, {key}); !r) return fail(r.error());
  }
  return {};
}

}  // namespace nilora
