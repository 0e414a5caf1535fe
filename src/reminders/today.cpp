#include <algorithm>

#include "reminders/actions.h"
#include "reminders/store.h"

namespace nilora {
namespace {

// The active order: no time first, then the earliest effective time, then the
// oldest. Local minute texts are fixed width, so text order is time order.
constexpr std::string_view kActiveOrder =
    " ORDER BY CASE WHEN snoozed_until_local IS NULL AND next_due_local IS NULL THEN '0' ELSE "
    "min(COALESCE(snoozed_until_local, '9'), COALESCE(next_due_local, '9')) END, created_at, rowid";

}  // namespace

nlohmann::ordered_json reminders_today_to_json(const RemindersToday& t) {
  nlohmann::ordered_json j;
  j["open"] = reminders_to_json(t.open);
  j["upcoming"] = reminders_to_json(t.upcoming);
  j["done"] = reminders_to_json(t.done);
  j["laterCount"] = t.later_count;
  return j;
}

Result<RemindersToday> build_reminders_today(sql::Connection& db, const ClockReading& now) {
  LocalDateTime midnight = now.local;
  midnight.hour = 0;
  midnight.minute = 0;
  const std::string tomorrow = format_local_minute(add_minutes(midnight, 1440));
  const LocalDateTime today_end = add_minutes(midnight, 1439);

  RemindersToday out;
  // Candidates through the indexes; each is then placed by its own readings,
  // so a damaged time text never lands a reminder in the wrong list.
  auto near = select_reminders_where(
      db,
      std::string("status = 'active' AND list_cleared = 0 AND rowid IN (SELECT rowid FROM reminders WHERE deleted_at IS "
                  "NULL AND status = 'active' AND next_due_local IS NULL AND snoozed_until_local IS NULL UNION ALL "
                  "SELECT rowid FROM reminders WHERE deleted_at IS NULL AND status = 'active' AND next_due_local < ?1 "
                  "UNION ALL SELECT rowid FROM reminders WHERE deleted_at IS NULL AND status = 'active' AND "
                  "snoozed_until_local < ?1)") +
          std::string(kActiveOrder),
      tomorrow);
  if (!near) return fail(near.error());
  for (auto& r : *near) {
    auto t = reminder_effective_time(r);
    if (t) {
      if (!before(today_end, *t)) out.upcoming.push_back(std::move(r));
      else ++out.later_count;
    } else if (r.status == "active" && !r.repeat) {
      out.open.push_back(std::move(r));
    }
  }

  // Later = every future next due, less those a snooze brings into today or
  // that were cleared, plus snoozed reminders without a next due. Only the
  // first count is large, and it reads the index alone.
  auto later = db.query_int64(
      "SELECT (SELECT count(*) FROM reminders INDEXED BY reminders_upcoming WHERE deleted_at IS NULL AND "
      "status = 'active' AND next_due_local >= ?1) "
      "- (SELECT count(*) FROM reminders INDEXED BY reminders_snoozed WHERE deleted_at IS NULL AND "
      "status = 'active' AND snoozed_until_local IS NOT NULL AND snoozed_until_local < ?1 AND next_due_local >= ?1) "
      "- (SELECT count(*) FROM reminders INDEXED BY reminders_cleared WHERE list_cleared = 1 AND deleted_at IS NULL "
      "AND status = 'active' AND next_due_local >= ?1 AND (snoozed_until_local IS NULL OR snoozed_until_local >= ?1)) "
      "+ (SELECT count(*) FROM reminders INDEXED BY reminders_snoozed WHERE deleted_at IS NULL AND "
      "status = 'active' AND snoozed_until_local IS NOT NULL AND snoozed_until_local >= ?1 AND "
      "next_due_local IS NULL AND list_cleared = 0)",
      tomorrow);
  if (!later) return fail(later.error());
  out.later_count += static_cast<uint64_t>(std::max<int64_t>(0, later->value_or(0)));

  auto done = select_reminders_where(
      db,
      "list_cleared = 0 AND id IN (SELECT reminder_id FROM reminder_events WHERE kind = 'done' AND at >= ?1 AND "
      "deleted_at IS NULL) ORDER BY updated_at DESC",
      local_to_utc_iso(midnight, now));
  if (!done) return fail(done.error());
  out.done = std::move(*done);
  return out;
}

}  // namespace nilora
