#pragma once
// The health-break settings: one row per kind in `wellbeing_settings`, its
// switch, its interval of active minutes and its countdown. Every routine
// runs on the caller's held connection.

#include <array>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/settings/nudge_kind.h"
#include "storage/settings/scheduler_prefs.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr uint32_t kMaxIntervalMinutes = 525'600;  // a year
inline constexpr uint32_t kMinTimerSeconds = 5;
inline constexpr uint32_t kMaxTimerSeconds = 3'600;

// What a fresh database, delete-all and the reset use, in kind order.
inline constexpr std::array<NudgeSetting, kNudgeKindCount> kRecommendedNudges = {{
    {NudgeKind::Move, true, 30, 120},
    {NudgeKind::Eyes, true, 30, 20},
    {NudgeKind::Water, true, 60, 30},
    {NudgeKind::Stretch, true, 30, 60},
    {NudgeKind::Break, true, 120, 300},
}};

// Writes switch and interval together; a kind without a row changes nothing.
Status set_nudge_interval(sql::Connection& db, int64_t now_ms, NudgeKind kind, bool enabled, uint32_t minutes);
Status set_nudge_timer(sql::Connection& db, int64_t now_ms, NudgeKind kind, uint32_t seconds);

// [{"kind","enabled","intervalMinutes","timerSeconds"}, ...]
nlohmann::ordered_json nudge_settings_json(const std::vector<NudgeSetting>& settings);

// The setting of `kind` in a loaded list, or nullptr.
const NudgeSetting* find_setting(const std::vector<NudgeSetting>& settings, NudgeKind kind);

// One and a half times the interval, up to whole quarter hours, at most a year.
uint32_t less_often_interval(uint32_t minutes);

}  // namespace nilora
