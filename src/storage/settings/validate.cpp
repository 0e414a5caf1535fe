#include "storage/settings/validate.h"

#include <algorithm>
#include <array>

#include "clock/clock.h"
#include "lib/text.h"

namespace nilora {
namespace {

constexpr std::array<std::string_view, 7> kActions{"quickAdd", "today", "tasks", "projects",
                                                   "notes",    "sticky", "general"};

Status invalid(const char* sentence) { return fail(AppError::invalid(sentence)); }

// One entry of the shortcut list; an empty text is no entry.
Status add_binding(std::vector<ShortcutBinding>& list, const std::string& action, const std::string& text) {
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end())
    return invalid("unknown shortcut action");
  if (text.empty()) return {};
  auto combination = parse_key_combination(text);
  if (!combination) return invalid("shortcut is not valid");
  if (combination->modifier_count() >= 3) return invalid("use at most three keys for a shortcut");
  const uint8_t m = combination->modifiers;
  if ((m & (kModCtrl | kModAlt)) == 0 || (m & kModSuper) != 0) return invalid("shortcut is not valid");
  for (const auto& earlier : list)
    if (earlier.combination == *combination) return invalid("that shortcut is already assigned to another action");
  list.push_back({action, std::move(*combination)});
  return {};
}

bool two_different_times(std::string_view a, std::string_view b) {
  auto x = is_valid_hhmm(a);
  auto y = is_valid_hhmm(b);
  return x && y && *x != *y;
}

}  // namespace

Result<std::vector<ShortcutBinding>> validate_shortcuts(const Prefs& prefs) {
  std::vector<ShortcutBinding> list;
  if (auto s = add_binding(list, "quickAdd", prefs.shortcut); !s) return fail(s.error());
  for (const auto& [action, text] : prefs.navigation_shortcuts)
    if (auto s = add_binding(list, action, text); !s) return fail(s.error());
  return list;
}

Status validate_settings(const Prefs& p) {
  if (auto list = validate_shortcuts(p); !list) return fail(list.error());
  if (p.language != "en" && p.language != "hinglish") return invalid("language must be en or hinglish");
  if (p.voice_volume > 100) return invalid("voice volume must be 0 to 100");
  if (p.robot_size != 96 && p.robot_size != 128 && p.robot_size != 160)
    return invalid("robot size must be 96, 128 or 160");
  if (p.snooze_minutes < 5 || p.snooze_minutes > 120) return invalid("snooze must be 5 to 120 minutes");
  if (!is_valid_hhmm(p.default_time)) return invalid("default time must be HH:MM");
  if (p.screen_theme != "mint" && p.screen_theme != "sky" && p.screen_theme != "peach" && p.screen_theme != "lilac")
    return invalid("unknown screen theme");
  if (p.appearance != "system" && p.appearance != "light" && p.appearance != "dark")
    return invalid("appearance must be system, light or dark");
  if (p.update_checked.size() > 10) return invalid("update day is not valid");
  if (trim_unicode_whitespace(p.shortcut).empty() || p.shortcut.size() > 40) return invalid("shortcut is not valid");
  if (!two_different_times(p.active_from, p.active_until)) return invalid("active hours need two different times");
  if (!two_different_times(p.work_from, p.work_until)) return invalid("working hours need two different times");
  std::vector<uint8_t> days = p.work_days;
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  if (days.size() != p.work_days.size() || (!days.empty() && days.back() > 6))
    return invalid("work days must be 0 to 6, each once");
  return {};
}

std::optional<std::pair<uint32_t, uint32_t>> is_valid_hhmm(std::string_view text) {
  auto t = parse_local_datetime("2000-01-01T" + std::string(text));
  if (!t) return std::nullopt;
  return std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(t->hour), static_cast<uint32_t>(t->minute)};
}

}  // namespace nilora
