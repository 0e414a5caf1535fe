/*
 * Loads the break rows and the oldest live profile, and derives from the break list its shortest
 * interval and whether a body break is on. The derivations touch no database, so they reflect the
 * moment the list was loaded. A failed prepare or step ends a load with its error, and no partial
 * list is returned.
 */
#include "storage/settings/scheduler_prefs.h"

#include <algorithm>

#include "clock/clock.h"

namespace nilora {

Result<std::vector<NudgeSetting>> load_nudge_settings(sql::Connection& conn) {
  auto st = conn.prepare("SELECT kind, enabled, interval_minutes, timer_seconds FROM wellbeing_settings WHERE deleted_at IS NULL");
  if (!st) return fail(st.error());
  std::vector<NudgeSetting> out;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto kind = parse_nudge_kind(st->text(0));
    if (!kind) continue;
    // Out-of-range numbers are pinned before the cast, which would otherwise wrap: -5 becomes 0
    // and 5000000000 becomes 4294967295.
    const auto u32 = [&](int col) { return static_cast<uint32_t>(std::clamp<int64_t>(st->int64(col), 0, UINT32_MAX)); };
    out.push_back({*kind, st->int64(1) == 1, u32(2), u32(3)});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
  return out;
}

std::optional<int64_t> min_enabled_interval_ms(const std::vector<NudgeSetting>& settings) {
  std::optional<int64_t> best;
  for (const auto& s : settings) {
    if (!s.enabled) continue;
    // Widened first, since 32-bit arithmetic would wrap from 71583 minutes on (4294980000 ms).
    const int64_t ms = int64_t{s.interval_minutes} * 60'000;
    if (!best || ms < *best) best = ms;
  }
  return best;
}

bool any_body_break_enabled(const std::vector<NudgeSetting>& settings) {
  return std::any_of(settings.begin(), settings.end(),
                     [](const NudgeSetting& s) { return s.enabled && s.kind != NudgeKind::Water; });
}

Result<ProfileView> load_scheduler_profile(sql::Connection& conn) {
  auto st = conn.prepare(
      "SELECT days_together, chattiness FROM pet_progress WHERE deleted_at IS NULL ORDER BY created_at, id LIMIT 1");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  return ProfileView{st->int64(0), st->text(1)};
}

}  // namespace nilora
