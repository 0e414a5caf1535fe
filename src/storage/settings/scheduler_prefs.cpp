#include "storage/settings/scheduler_prefs.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "clock/clock.h"

namespace nilora {

namespace {

template <class T>
void read_into(const nlohmann::json& v, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (v.is_boolean()) out = v.get<bool>();
  } else {
    if (v.is_string()) out = v.get<std::string>();
  }
}

}  // namespace

Result<SchedulerPrefs> load_scheduler_prefs(sql::Connection& conn) {
  SchedulerPrefs p;
  auto st = conn.prepare(
      "SELECT key, value FROM preferences WHERE deleted_at IS NULL AND key IN "
      "('showOnlyWhenNeeded', 'updateCheck', 'updateChecked', 'activeFrom', 'activeUntil', 'afterCalls', "
      "'morningSummary')");
  if (!st) return fail(st.error());
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const std::string key = st->text(0);
    const nlohmann::json value = nlohmann::json::parse(st->text(1), nullptr, false);
    if (value.is_discarded()) continue;
    if (key == "showOnlyWhenNeeded") read_into(value, p.show_only_when_needed);
    else if (key == "updateCheck") read_into(value, p.update_check);
    else if (key == "updateChecked") read_into(value, p.update_checked);
    else if (key == "activeFrom") read_into(value, p.active_from);
    else if (key == "activeUntil") read_into(value, p.active_until);
    else if (key == "afterCalls") read_into(value, p.after_calls);
    else if (key == "morningSummary") read_into(value, p.morning_summary);
  }
  return p;
}

Result<std::vector<NudgeSetting>> load_nudge_settings(sql::Connection& conn) {
  auto st = conn.prepare("SELECT kind, enabled, interval_minutes FROM wellbeing_settings WHERE deleted_at IS NULL");
  if (!st) return fail(st.error());
  std::vector<NudgeSetting> out;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto kind = parse_nudge_kind(st->text(0));
    if (!kind) continue;
    const int64_t minutes = st->int64(2);
    out.push_back({*kind, st->int64(1) != 0, static_cast<uint32_t>(std::clamp<int64_t>(minutes, 0, UINT32_MAX))});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
  return out;
}

std::optional<int64_t> min_enabled_interval_ms(const std::vector<NudgeSetting>& settings) {
  std::optional<int64_t> best;
  for (const auto& s : settings) {
    if (!s.enabled) continue;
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
