/*
 * Carries out the reminder operations on a connection the caller has already locked. Operations
 * that write more than once, or write for several reminders, open a transaction with begin() and
 * commit as their last step, so an error on the way returns before anything is committed. Those
 * that change a single reminder and answer it load the row again after writing, so the caller gets
 * what is stored rather than what was asked for.
 */
#include "reminders/actions.h"

#include "lib/args.h"
#include "reminders/store.h"

namespace nilora {
namespace {

// IMMEDIATE takes SQLite's write lock at the start. A deferred transaction that reads first could
// fail later, when it tries to turn its read into a write.
Result<sql::Transaction> begin(sql::Connection& db) { return sql::Transaction::begin(db, "BEGIN IMMEDIATE"); }

// Names a JSON value for the "invalid type" messages, with the value itself for scalars: 5 gives
// "integer `5`", true gives "boolean `true`". Objects fall to the default.
std::string type_name(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::string: return "string " + caller_name(v.dump());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    default: return "map";
  }
}

// Makes two writes, so the caller must have a transaction open; otherwise a failure of the second
// would leave a plain reminder behind. The row is loaded again because r was read before the flag
// was set.
Result<Reminder> insert_after_call(sql::Connection& db, const ClockReading& now, const ReminderInput& in) {
  auto r = insert_reminder(db, now, in.text, in.due, std::nullopt);
  if (!r) return r;
  if (auto s = set_after_call(db, r->id); !s) return fail(s.error());
  return load_reminder(db, r->id);
}

}  // namespace

// Fields are checked in the order text, due, repeat, afterCall, and the first problem is the one
// reported. Unknown keys are ignored.
std::expected<ReminderInput, std::string> reminder_input_from_json(const nlohmann::json& item) {
  if (!item.is_object()) return std::unexpected("invalid type: " + type_name(item) + ", expected struct ReminderInput");
  ReminderInput in;
  auto text = item.find("text");
  if (text == item.end()) return std::unexpected(std::string("missing field `text`"));
  if (!text->is_string()) return std::unexpected("invalid type: " + type_name(*text) + ", expected a string");
  in.text = text->get<std::string>();
  auto due = item.find("due");
  if (due == item.end()) return std::unexpected(std::string("missing field `due`"));
  // A value that is not a string and a string that does not parse end in the same message.
  auto parsed = due->is_string() ? parse_local_datetime(due->get_ref<const std::string&>()) : std::nullopt;
  if (!parsed) return std::unexpected(std::string("expected YYYY-MM-DDTHH:MM"));
  in.due = *parsed;
  if (auto repeat = item.find("repeat"); repeat != item.end()) {
    auto rule = repeat_rule_from_value(*repeat);
    if (!rule) return std::unexpected(rule.error());
    in.repeat = *rule;
  }
  // A null afterCall counts as left out and keeps the default false, while a null text is refused
  // as the wrong type.
  if (auto after = item.find("afterCall"); after != item.end() && !after->is_null()) {
    if (!after->is_boolean()) return std::unexpected("invalid type: " + type_name(*after) + ", expected a boolean");
    in.after_call = after->get<bool>();
  }
  return in;
}

Result<Reminder> create_reminder(sql::Connection& db, const ClockReading& now, const ReminderInput& in) {
  if (!in.after_call) return insert_reminder(db, now, in.text, in.due, in.repeat);
  // An after-call reminder is stored without a rule, so a rule given with it is refused rather
  // than silently dropped.
  if (in.repeat) return fail(AppError::invalid("after the call can't repeat"));
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  auto r = insert_after_call(db, now, in);
  if (!r) return r;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return r;
}

Result<std::vector<Reminder>> create_reminders_batch(sql::Connection& db, const ClockReading& now,
                                                     const std::vector<ReminderInput>& items) {
  if (items.empty() || items.size() > kReminderBatchMax) {
    return fail(AppError::invalid("Save between 1 and 64 reminders at a time"));
  }
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  std::vector<Reminder> out;
  out.reserve(items.size());
  // One failing item ends the batch: if the third of five is refused, the first two are not
  // committed either. The after-call check is repeated here because create_reminder opens its own
  // transaction, and SQLite does not nest BEGIN.
  for (const auto& in : items) {
    if (in.after_call && in.repeat) return fail(AppError::invalid("after the call can't repeat"));
    auto r = in.after_call ? insert_after_call(db, now, in) : insert_reminder(db, now, in.text, in.due, in.repeat);
    if (!r) return fail(r.error());
    out.push_back(std::move(*r));
  }
  if (auto c = tx->commit(); !c) return fail(c.error());
  return out;
}

Result<Reminder> update_reminder(sql::Connection& db, const ClockReading& now, const std::string& id,
                                 const std::string& text, const LocalDateTime& due,
                                 const std::optional<RepeatRule>& rule) {
  // An UPDATE that matches no row still succeeds in SQLite, so an unknown id has to be caught by
  // loading first.
  if (auto found = load_reminder(db, id); !found) return fail(found.error());
  auto cleaned = clean_reminder_text(text);
  if (!cleaned) return fail(cleaned.error());
  auto next = reminder_next_due(break_hours_from(db), now.local, due, rule);
  if (!next) return fail(next.error());
  const std::optional<std::string> rule_text =
      rule ? std::optional<std::string>(repeat_rule_text(*rule)) : std::nullopt;
  // An edit starts the reminder afresh: a done, snoozed, after-call or cleared one becomes plainly
  // active again. due_local keeps the time as entered, next_due_local the computed one. A missing
  // rule writes NULL and so ends an earlier repeat.
  auto w = db.execute(
      "UPDATE reminders SET text = ?2, due_local = ?3, repeat_rule = ?4, status = 'active', next_due_local = ?5, "
      "snoozed_until_local = NULL, after_call = 0, list_cleared = 0, updated_at = ?6 WHERE id = ?1",
      id, *cleaned, format_local_minute(due), rule_text, format_local_minute(*next), format_utc_iso(now.utc_ms));
  if (!w) return fail(w.error());
  return load_reminder(db, id);
}

Result<Reminder> complete_reminder(sql::Connection& db, const ClockReading& now, const std::string& id) {
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  auto r = load_reminder(db, id);
  if (!r) return r;
  const std::string stamp = format_utc_iso(now.utc_ms);
  // A repeating reminder keeps its status and next due time and loses only its snooze, so it comes
  // round again. A one-time reminder becomes done and has no next time.
  auto w = r->repeat ? db.execute(
                           "UPDATE reminders SET snoozed_until_local = NULL, list_cleared = 0, updated_at = ?2 "
                           "WHERE id = ?1",
                           id, stamp)
                     : db.execute(
                           "UPDATE reminders SET status = 'done', next_due_local = NULL, snoozed_until_local = NULL, "
                           "list_cleared = 0, updated_at = ?2 WHERE id = ?1",
                           id, stamp);
  if (!w) return fail(w.error());
  // The event is written for both kinds; for a repeating reminder it is the only record that this
  // occurrence was done. undo_complete_reminder looks for it.
  if (auto e = insert_reminder_event(db, now.utc_ms, id, "done"); !e) return fail(e.error());
  auto after = load_reminder(db, id);
  if (!after) return after;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return after;
}

Result<Reminder> undo_complete_reminder(sql::Connection& db, const ClockReading& now, const std::string& id) {
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  if (auto found = load_reminder(db, id); !found) return found;
  // Removes only the newest completion: after two, the earlier one stays in the history. Finding
  // none is not an error.
  auto d = db.execute(
      "DELETE FROM reminder_events WHERE id = (SELECT id FROM reminder_events WHERE reminder_id = ?1 AND "
      "kind = 'done' AND deleted_at IS NULL ORDER BY at DESC LIMIT 1)",
      id);
  if (!d) return fail(d.error());
  // The status condition makes this a no-op for a reminder that is still active, such as a
  // repeating one, whose completion never set it to done.
  auto w = db.execute(
      "UPDATE reminders SET status = 'active', list_cleared = 0, updated_at = ?2 WHERE id = ?1 AND status = 'done'",
      id, format_utc_iso(now.utc_ms));
  if (!w) return fail(w.error());
  auto after = load_reminder(db, id);
  if (!after) return after;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return after;
}

Result<Reminder> snooze_reminder(sql::Connection& db, const ClockReading& now, const std::string& id,
                                 uint32_t minutes) {
  if (minutes < 1 || minutes > 1440) return fail(AppError::invalid("snooze length out of range"));
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  if (auto found = load_reminder(db, id); !found) return found;
  // Counted from now, not from the due time: 20 minutes at 23:50 gives 00:10 on the next day.
  const LocalDateTime until = add_minutes(now.local, minutes);
  // A snooze must stay a storable local time.
  if (local_minutes(until) > last_local_minute()) return fail(AppError::invalid("snooze length out of range"));
  // A snooze makes a done reminder active again and ends its waiting for a call. next_due_local is
  // left alone; the snooze has its own column.
  auto w = db.execute(
      "UPDATE reminders SET snoozed_until_local = ?2, status = 'active', after_call = 0, list_cleared = 0, "
      "updated_at = ?3 WHERE id = ?1",
      id, format_local_minute(until), format_utc_iso(now.utc_ms));
  if (!w) return fail(w.error());
  if (auto e = insert_reminder_event(db, now.utc_ms, id, "snoozed"); !e) return fail(e.error());
  auto after = load_reminder(db, id);
  if (!after) return after;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return after;
}

// Records a "skipped" event and leaves the reminder's row as it is. Being a single write, it needs
// no transaction.
Status dismiss_reminder(sql::Connection& db, const ClockReading& now, const std::string& id) {
  if (auto found = load_reminder(db, id); !found) return fail(found.error());
  return insert_reminder_event(db, now.utc_ms, id, "skipped");
}

Status delete_one_reminder(sql::Connection& db, const std::string& id) {
  // History, note links and the row go together or not at all.
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  if (auto d = delete_reminder(db, id); !d) return d;
  return tx->commit();
}

Status delete_reminders_batch(sql::Connection& db, const std::vector<std::string>& ids) {
  if (ids.empty() || ids.size() > kReminderBatchMax) {
    return fail(AppError::invalid("Delete between 1 and 64 reminders at a time"));
  }
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  // The first failure returns before the commit, so the batch is deleted as a whole or not at all.
  for (const auto& id : ids) {
    if (auto d = delete_reminder(db, id); !d) return d;
  }
  return tx->commit();
}

// Marks rows as cleared without deleting them or touching updated_at. Unlike the other batches it
// has no size limit, and an empty list succeeds. Unknown or deleted ids match no row and are
// passed over; a repeated id just sets the flag again.
Status clear_reminders_from_list(sql::Connection& db, const std::vector<std::string>& ids) {
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  auto st = db.prepare("UPDATE reminders SET list_cleared = 1 WHERE id = ?1 AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  for (const auto& id : ids) {
    if (auto b = st->bind(1, id); !b) return b;
    if (auto r = st->run(); !r) return fail(r.error());
    // SQLite refuses new bindings on a statement that has run and not been reset, so the next id
    // depends on this.
    if (auto r = st->reset(); !r) return r;
  }
  return tx->commit();
}

}  // namespace nilora
