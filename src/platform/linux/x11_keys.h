#pragma once
// The X11 side of a global shortcut, as plain tables: which key code a key
// name stands for on the current keyboard, which modifier bits a combination
// is grabbed with, and the Caps Lock and Num Lock variants a grab needs so that
// the shortcut works whatever those locks are. No X header is needed here.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_combination.h"

namespace nilora::x11 {

// Core protocol modifier bits.
inline constexpr uint16_t kShiftMask = 1 << 0;
inline constexpr uint16_t kLockMask = 1 << 1;
inline constexpr uint16_t kControlMask = 1 << 2;
inline constexpr uint16_t kMod1Mask = 1 << 3;
inline constexpr uint16_t kMod2Mask = 1 << 4;
inline constexpr uint16_t kMod4Mask = 1 << 6;

// The server's key-to-symbol table (GetKeyboardMapping): for each key code
// from `min_keycode` on, `per_keycode` symbols. The first two columns are the
// first group's two levels.
struct KeyboardMap {
  uint8_t min_keycode = 8;
  uint8_t per_keycode = 0;
  std::vector<uint32_t> keysyms;
};

// The key code of a key name ("D", "7", "F5", "Space", ...). The key whose
// first group carries the name's symbol, so the user's own Latin layout
// decides; when the first group has no such key (a Cyrillic or Greek layout),
// the key in that place on a standard keyboard. None for a name with neither.
std::optional<uint8_t> keycode_for(std::string_view key, const KeyboardMap& map);

// Which modifier bits Alt, Super and Num Lock sit on.
struct ModifierMasks {
  uint16_t alt = kMod1Mask;
  uint16_t super = kMod4Mask;
  uint16_t num_lock = kMod2Mask;
  bool operator==(const ModifierMasks&) const = default;
};

// Reads them from the server's modifier table (GetModifierMapping: eight rows
// of `per_modifier` key codes, Shift first); a modifier no key carries keeps
// its usual bit.
ModifierMasks modifier_masks(const std::vector<uint8_t>& modifier_keycodes, uint8_t per_modifier,
                             const KeyboardMap& map);

// The modifier bits of a combination.
uint16_t grab_modifiers(uint8_t modifiers, const ModifierMasks& masks);

// Every state a grab must cover: the combination alone, with Caps Lock, with
// Num Lock and with both.
std::vector<uint16_t> grab_variants(uint16_t modifiers, const ModifierMasks& masks);

// A key event's state with everything but Shift, Ctrl, Alt and Super
// dropped (the locks, the mouse buttons, the keyboard group).
uint16_t combination_state(uint16_t state, const ModifierMasks& masks);

}  // namespace nilora::x11
