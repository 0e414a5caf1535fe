#include "framework_permissions.h"

#include <array>
#include <span>

namespace nilora::shell {

namespace {

struct Grant {
  std::string_view operation;
  std::span<const std::string_view> patterns;
};

constexpr std::array<std::string_view, 3> kAllWindows{"pet", "settings", "sticky-*"};
// A sticky note's page closes its own window (its close request then takes
// the note off the screen); no other page may.
constexpr std::array<std::string_view, 1> kStickyWindows{"sticky-*"};
// The pet takes the keyboard only while the user works in it, and hands it
// back when what the user opened there closes.
constexpr std::array<std::string_view, 1> kPetWindow{"pet"};

constexpr std::array<Grant, 6> kGrants{{
    {"event.listen", kAllWindows},
    {"event.unlisten", kAllWindows},
    {"window.start_dragging", kAllWindows},
    {"window.start_resize_dragging", kAllWindows},
    {"window.close", kStickyWindows},
    {"window.give_focus_back", kPetWindow},
}};

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with backtracking to the last star.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool framework_allowed(std::string_view operation, std::string_view label) {
  for (const Grant& g : kGrants) {
    if (g.operation != operation) continue;
    for (std::string_view pattern : g.patterns)
      if (label_matches(pattern, label)) return true;
    return false;
  }
  return false;
}

std::vector<std::string_view> framework_operations() {
  std::vector<std::string_view> out;
  for (const Grant& g : kGrants) out.push_back(g.operation);
  return out;
}

}  // namespace nilora::shell
