/*
 * Saves and restores an ordered list of reminder ids as one JSON array in a single preferences
 * row. Database errors are returned to the caller, while missing or damaged content loads as an
 * empty list. Each store replaces the whole list.
 */
#include "reminders/held_store.h"

#include <nlohmann/json.hpp>

#include "clock/clock.h"

namespace nilora {

Result<std::vector<std::string>> load_stored_held_ids(sql::Connection& db) {
  auto st = db.prepare("SELECT value FROM preferences WHERE key = ?1 AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(kHeldRemindersKey); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  std::vector<std::string> ids;
  if (!*row) return ids;
  auto text = st->opt_text(0);
  if (!text) return ids;
  // With exceptions off, malformed text parses to a discarded value, which is not an array and so
  // ends in the empty return below.
  const auto value = nlohmann::json::parse(*text, nullptr, false);
  if (!value.is_array()) return ids;
  for (const auto& id : value) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

Status store_held_ids(sql::Connection& db, const std::vector<std::string>& ids, std::string_view utc_stamp) {
  if (ids.empty()) {
    auto r = db.execute("DELETE FROM preferences WHERE key = ?1", kHeldRemindersKey);
    if (!r) return fail(r.error());
    return {};
  }
  // Setting deleted_at back to NULL revives a soft-deleted row, which the load query would skip;
  // id and created_at keep their first values.
  auto r = db.execute(
      "INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, deleted_at = NULL",
      new_id(), kHeldRemindersKey, nlohmann::json(ids).dump(), utc_stamp);
  if (!r) return fail(r.error());
  return {};
}

}  // namespace nilora
