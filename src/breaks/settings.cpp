/*
 * Checks and stores the interval, switch and timer of each nudge kind, and turns loaded settings
 * into JSON. The setters only update existing rows, so a kind without one is left out and the call
 * still succeeds.
 */
#include "breaks/settings.h"

#include <algorithm>
#include <string>

#include "clock/clock.h"

namespace nilora {

Status set_nudge_interval(sql::Connection& db, int64_t now_ms, NudgeKind kind, bool enabled, uint32_t minutes) {
  // Zero and values above the maximum are both refused before anything is written.
  if (minutes < 1 || minutes > kMaxIntervalMinutes)
    return fail(AppError::invalid("interval must be at least 1 minute"));
  auto r = db.execute("UPDATE wellbeing_settings SET enabled = ?2, interval_minutes = ?3, updated_at = ?4 WHERE kind = ?1",
                      nudge_kind_name(kind), enabled, minutes, format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

Status set_nudge_timer(sql::Connection& db, int64_t now_ms, NudgeKind kind, uint32_t seconds) {
  if (seconds < kMinTimerSeconds || seconds > kMaxTimerSeconds)
    return fail(AppError::invalid("timer must be from 5 seconds to 1 hour"));
  auto r = db.execute("UPDATE wellbeing_settings SET timer_seconds = ?2, updated_at = ?3 WHERE kind = ?1",
                      nudge_kind_name(kind), seconds, format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

nlohmann::ordered_json nudge_settings_json(const std::vector<NudgeSetting>& settings) {
  auto out = nlohmann::ordered_json::array();
  for (const NudgeSetting& s : settings) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["kind"] = std::string(nudge_kind_name(s.kind));
    item["enabled"] = s.enabled;
    item["intervalMinutes"] = s.interval_minutes;
    item["timerSeconds"] = s.timer_seconds;
    out.push_back(std::move(item));
  }
  return out;
}

// Points into the caller's vector, so it holds only while that vector lives unchanged; null when
// the kind is absent.
const NudgeSetting* find_setting(const std::vector<NudgeSetting>& settings, NudgeKind kind) {
  auto it = std::find_if(settings.begin(), settings.end(), [kind](const NudgeSetting& s) { return s.kind == kind; });
  return it == settings.end() ? nullptr : &*it;
}

uint32_t less_often_interval(uint32_t minutes) {
  // Half as long again, then up to a multiple of 15: 45 gives 67, then 81 / 15 * 15 = 75. The
  // 64-bit arithmetic keeps large inputs from overflowing before the cap.
  const uint64_t half_again = uint64_t{minutes} * 3 / 2;
  const uint64_t rounded = (half_again + 14) / 15 * 15;
  return static_cast<uint32_t>(std::min<uint64_t>(rounded, kMaxIntervalMinutes));
}

}  // namespace nilora
