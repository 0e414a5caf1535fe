#pragma once
// Anonymous usage counters: one row per name and local calendar day, holding
// a count and never any text. The caller holds the connection lock.

#include <array>
#include <string_view>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr std::array<std::string_view, 4> kCounterNames{"typed_reminder", "typed_note_fallback",
                                                               "typed_low_confidence", "quick_input_opened"};

// Adds 1 to today's row of the counter; "unknown counter" for any other name
// (compared exactly, case included).
Status bump_counter(sql::Connection& db, const ClockReading& now, std::string_view name);

}  // namespace nilora
