#pragma once
// The health-break settings the scheduler gates on and the robot's profile
// fields it uses. Each reader takes the held connection. The settings record
// itself is read through the settings store (storage/settings/store.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/error.h"
#include "storage/settings/nudge_kind.h"
#include "storage/sqlite.h"

namespace nilora {

struct NudgeSetting {
  NudgeKind kind = NudgeKind::Move;
  bool enabled = false;
  uint32_t interval_minutes = 0;
  uint32_t timer_seconds = 60;  // the countdown once the user starts the break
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
