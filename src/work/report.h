#pragma once
// The activity report over the last 1 to 90 local calendar days (from
// midnight), computed from the history tables under the connection lock the
// caller holds. Events are placed on local days with the offset from UTC that
// holds now, applied to every event alike.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr uint32_t kReportMaxDays = 90;

struct ReportDay {
  std::string day;
  uint32_t breaks_shown = 0;
  uint32_t breaks_done = 0;
  uint32_t reminders_done = 0;
  uint32_t focus_minutes = 0;
};

struct BreakKindStats {
  std::string kind;
  uint32_t shown = 0;
  uint32_t done = 0;
  uint32_t later = 0;
  uint32_t skipped = 0;
  uint32_t missed = 0;  // dismissed or never answered
};

struct ActivityReport {
  std::vector<ReportDay> days;
  std::vector<BreakKindStats> breaks;
  struct {
    uint32_t shown = 0, done = 0, snoozed = 0, skipped = 0, upcoming = 0;
  } reminders;
  struct {
    uint32_t sessions = 0, finished = 0, minutes = 0;
  } focus;
  uint32_t streak = 0;
  uint32_t days_together = 1;
};

// SQLite's modifier that turns a UTC instant into local time: "+330 minutes",
// "-300 minutes", "+0 minutes".
std::string day_modifier(int64_t offset_minutes);

// Fails with "report covers 1 to 90 days" for 0 or more than 90 days.
Result<ActivityReport> build_report(sql::Connection& db, const ClockReading& now, uint32_t days);
nlohmann::ordered_json report_to_json(const ActivityReport& r);

}  // namespace nilora
