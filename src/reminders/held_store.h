#pragma once
// The held reminders outlive the process. A reminder that comes due while the
// user is in a call, in focus or away is re-armed at once and then waits for
// the user to be free; if the list of those waiting lived only in memory, a
// quit or a crash before then would lose the showing for good (a one-time
// reminder has no later time to come due again). The list is kept as one
// internal row of the key-value table `preferences`, which the settings
// record skips as an unknown key; delete-all clears it with everything else.

#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::string_view kHeldRemindersKey = "heldReminders";

// The stored ids in held order; an unreadable row reads as none.
Result<std::vector<std::string>> load_stored_held_ids(sql::Connection& db);

// Replaces the stored list (an empty one removes the row).
Status store_held_ids(sql::Connection& db, const std::vector<std::string>& ids, std::string_view utc_stamp);

}  // namespace nilora
