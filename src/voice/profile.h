#pragma once
// The robot's profile: its talking style, how much it talks and how long it
// has been with the user. One live row of pet_progress.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

struct Profile {
  std::optional<std::string> name;
  std::string personality;
  std::string chattiness;
  int64_t days_together = 1;
  bool founding_friend = true;
};

// The keys in the order the pages read them.
nlohmann::ordered_json profile_to_json(const Profile& p);

// The oldest live row; NotFound when there is none.
Result<Profile> load_profile(sql::Connection& conn);

// Makes sure the row exists, then answers it.
Result<Profile> read_profile(sql::Connection& conn, const ClockReading& now);

// Applies a patch {name?, personality?, chattiness?}. Both words are checked
// before anything is written, and both are written in one transaction, so a
// refused patch leaves the profile as it was.
Result<Profile> update_profile(sql::Connection& conn, const ClockReading& now, const nlohmann::json& patch);

}  // namespace nilora
