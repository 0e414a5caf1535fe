#pragma once
// The break kinds, in the order every per-kind table, counter and list uses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nilora {

enum class NudgeKind : uint8_t { Move = 0, Eyes = 1, Water = 2, Stretch = 3, Break = 4 };
inline constexpr std::array<NudgeKind, 5> kNudgeKinds = {NudgeKind::Move, NudgeKind::Eyes, NudgeKind::Water,
                                                         NudgeKind::Stretch, NudgeKind::Break};
inline constexpr size_t kNudgeKindCount = kNudgeKinds.size();

inline size_t kind_index(NudgeKind kind) { return static_cast<size_t>(kind); }
// "move", "eyes", "water", "stretch", "break".
std::string_view nudge_kind_name(NudgeKind kind);
std::optional<NudgeKind> parse_nudge_kind(std::string_view name);

}  // namespace nilora
