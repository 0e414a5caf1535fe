/*
 * Maps break kinds to their text names and back through one array indexed by the enum value.
 */
#include "storage/settings/nudge_kind.h"

namespace nilora {

namespace {

constexpr std::array<std::string_view, kNudgeKindCount> kKindNames = {"move", "eyes", "water", "stretch", "break"};

}  // namespace

// at() throws for a value outside the enum's range.
std::string_view nudge_kind_name(NudgeKind kind) { return kKindNames.at(kind_index(kind)); }

std::optional<NudgeKind> parse_nudge_kind(std::string_view name) {
  for (NudgeKind k : kNudgeKinds)
    if (kKindNames[kind_index(k)] == name) return k;
  return std::nullopt;
}

}  // namespace nilora
