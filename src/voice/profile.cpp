/*
 * Reads and changes the live row of pet_progress and turns it into JSON. Both read_profile and
 * update_profile make sure the row exists before load_profile reads it. update_profile checks the
 * patch first, then creates, writes and reads back in one transaction, so the profile it answers
 * is the one it commits.
 */
#include "voice/profile.h"

#include <array>
#include <string_view>

#include "storage/profile_row.h"

namespace nilora {
namespace {

// The words update_profile accepts, matched exactly, case included. load_profile does not hold
// stored words against them.
constexpr std::array<std::string_view, 3> kPersonalities{"buddy", "coach", "savage"};
constexpr std::array<std::string_view, 3> kChattiness{"quiet", "normal", "chatty"};

template <size_t N>
bool one_of(const nlohmann::json& v, const std::array<std::string_view, N>& words) {
  // Must come first: get_ref throws on a value that is not a string.
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  for (auto w : words)
    if (s == w) return true;
  return false;
}

}  // namespace

nlohmann::ordered_json profile_to_json(const Profile& p) {
  // ordered_json keeps insertion order, so the order of these lines is the order of the keys.
  nlohmann::ordered_json j;
  j["name"] = p.name ? nlohmann::ordered_json(*p.name) : nlohmann::ordered_json(nullptr);
  j["personality"] = p.personality;
  j["chattiness"] = p.chattiness;
  j["daysTogether"] = p.days_together;
  j["foundingFriend"] = p.founding_friend;
  return j;
}

Result<Profile> load_profile(sql::Connection& conn) {
  auto st = conn.prepare(
      "SELECT name, personality, chattiness, days_together, founding_friend FROM pet_progress\n"
      "WHERE deleted_at IS NULL ORDER BY created_at LIMIT 1");
  if (!st) return fail(st.error());
  auto row = st->step();
  // Two tests on one step: the outer finds a failed query, the inner a query that found no row.
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  Profile p;
  // A NULL name is a robot without one and stays nullopt.
  if (!st->is_null(0)) {
    auto name = st->get_text(0);
    if (!name) return fail(name.error());
    p.name = *name;
  }
  auto personality = st->get_text(1);
  if (!personality) return fail(personality.error());
  auto chattiness = st->get_text(2);
  if (!chattiness) return fail(chattiness.error());
  auto days = st->get_int64(3);
  if (!days) return fail(days.error());
  auto founding = st->get_int64(4);
  if (!founding) return fail(founding.error());
  p.personality = *personality;
  p.chattiness = *chattiness;
  p.days_together = *days;
  // Only 1 reads as true; 0 or 2 gives false.
  p.founding_friend = *founding == 1;
  return p;
}

Result<Profile> read_profile(sql::Connection& conn, const ClockReading& now) {
  // Without this step an empty table would answer NotFound.
  if (auto s = ensure_profile_row(conn, now); !s) return fail(s.error());
  return load_profile(conn);
}

Result<Profile> update_profile(sql::Connection& conn, const ClockReading& now, const nlohmann::json& patch) {
  // Points into the patch, or is null when the key is absent or the patch is no object. A JSON
  // null is still a present value: under personality it is refused as an unknown word.
  const auto field = [&](const char* key) -> const nlohmann::json* {
    if (!patch.is_object()) return nullptr;
    auto it = patch.find(key);
    return it == patch.end() ? nullptr : &*it;
  };
  const nlohmann::json* name = field("name");
  // Any string is refused, even the name already stored; a null name passes and changes nothing.
  if (name && name->is_string()) return fail(AppError::invalid("the name can't be changed"));
  const nlohmann::json* personality = field("personality");
  const nlohmann::json* chattiness = field("chattiness");
  if (personality && !one_of(*personality, kPersonalities)) return fail(AppError::invalid("unknown personality"));
  if (chattiness && !one_of(*chattiness, kChattiness)) return fail(AppError::invalid("unknown chattiness"));

  // IMMEDIATE takes SQLite's write lock at once. A deferred transaction would begin as a reader
  // and could be refused later, when its first write needs that lock.
  auto tx = sql::Transaction::begin(conn, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  if (auto s = ensure_profile_row(conn, now); !s) return fail(s.error());
  const std::string at = format_utc_iso(now.utc_ms);
  // The check above proved this a string, so get_ref cannot throw. A patch with neither word
  // writes no field but still answers the row.
  if (personality) {
    auto r = conn.execute("UPDATE pet_progress SET personality = ?1, updated_at = ?2 WHERE deleted_at IS NULL",
                          personality->get_ref<const std::string&>(), at);
    if (!r) return fail(r.error());
  }
  if (chattiness) {
    auto r = conn.execute("UPDATE pet_progress SET chattiness = ?1, updated_at = ?2 WHERE deleted_at IS NULL",
                          chattiness->get_ref<const std::string&>(), at);
    if (!r) return fail(r.error());
  }
  auto p = load_profile(conn);
  if (!p) return fail(p.error());
  if (auto s = tx->commit(); !s) return fail(s.error());
  return p;
}

}  // namespace nilora
