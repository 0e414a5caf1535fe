#pragma once
// The day summary: what the user did since local midnight (not the 04:00
// business day), for Nilo's end-of-day question. The caller holds the
// connection lock; nothing is written.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

struct DaySummary {
  uint32_t reminders_done = 0;
  uint32_t focus_minutes = 0;
  uint32_t breaks_taken = 0;
  uint32_t checkins_done = 0;  // check-ins with at least one break taken
  uint32_t open_count = 0;     // open plus upcoming entries of today's reminder list
  uint32_t days_together = 1;
  bool operator==(const DaySummary&) const = default;
};

Result<DaySummary> day_summary_counts(sql::Connection& db, const ClockReading& now);
nlohmann::ordered_json day_summary_to_json(const DaySummary& s);

// The robot profile's days-together count; 1 when the row is missing or
// cannot be read, which never fails a summary or a report.
uint32_t read_days_together(sql::Connection& db);

// Minutes of focus per session, never below 0: a session that seems to end
// before it started (the clock was set back) adds nothing. ?N is the instant
// that stands in for a running session's end.
std::string focus_minutes_sql(int now_parameter);

}  // namespace nilora
