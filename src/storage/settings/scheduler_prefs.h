#pragma once
// The few settings the scheduler reads on every pass, the health-break
// settings it gates on, and the robot's profile fields it uses. Each reader
// takes the held connection.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/error.h"
#include "storage/settings/nudge_kind.h"
#include "storage/sqlite.h"

namespace nilora {

// A stored value that does not read as its key's type counts as absent, so
// its default applies.
struct SchedulerPrefs {
  bool show_only_when_needed = false;
  bool update_check = true;
  std::string update_checked;  // local day of the last check that did not fail, or empty
  std::string active_from = "08:00";
  std::string active_until = "21:00";
  bool after_calls = true;
  bool morning_summary = true;
};

Result<SchedulerPrefs> load_scheduler_prefs(sql::Connection& conn);

struct NudgeSetting {
  NudgeKind kind = NudgeKind::Move;
  bool enabled = false;
  uint32_t interval_minutes = 0;
};

// Live rows in kind order; kinds without a row are left out.
Result<std::vector<NudgeSetting>> load_nudge_settings(sql::Connection& conn);

// Shortest interval among the enabled kinds, in ms; none when none is enabled.
std::optional<int64_t> min_enabled_interval_ms(const std::vector<NudgeSetting>& settings);
// Whether any of move, eyes, stretch and break is on (water is not a pause).
bool any_body_break_enabled(const std::vector<NudgeSetting>& settings);

struct ProfileView {
  int64_t days_together = 1;
  std::string chattiness = "normal";
};

// The oldest live profile row; NotFound when there is none.
Result<ProfileView> load_scheduler_profile(sql::Connection& conn);

}  // namespace nilora
