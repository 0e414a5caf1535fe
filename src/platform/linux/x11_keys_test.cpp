// Key codes and grab masks of the X11 global shortcuts, on made-up keyboards.

#include <gtest/gtest.h>

#include "platform/linux/x11_keys.h"

namespace nilora::x11 {
namespace {

// A keyboard with two symbols per key code: `rows` maps a key code to its
// first group's two levels.
KeyboardMap keyboard(std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> rows) {
  KeyboardMap map;
  map.min_keycode = 8;
  map.per_keycode = 4;
  map.keysyms.assign(static_cast<size_t>(255 - 8 + 1) * 4, 0);
  for (auto [code, lower, upper] : rows) {
    map.keysyms[(code - 8) * 4] = lower;
    map.keysyms[(code - 8) * 4 + 1] = upper;
  }
  return map;
}

TEST(X11Keys, KeyCodesFollowTheFirstGroupElseTheKeysPlace) {
  const KeyboardMap us = keyboard({{40, 'd', 'D'}, {10, '1', '!'}, {65, ' ', ' '}, {71, 0xffc2, 0xffc2}});
  // AZERTY: the top row's first level is "&", its second the digit.
  const KeyboardMap azerty = keyboard({{10, '&', '1'}, {24, 'a', 'A'}});
  // Dvorak: "d" sits where "h" is on a standard keyboard.
  const KeyboardMap dvorak = keyboard({{43, 'd', 'D'}, {40, 'e', 'E'}});
  // Russian first, Latin as the second group (columns 2 and 3).
  KeyboardMap ru_us = keyboard({{40, 0x6c2, 0x6e2}});
  ru_us.keysyms[(40 - 8) * 4 + 2] = 'd';
  ru_us.keysyms[(40 - 8) * 4 + 3] = 'D';
  const KeyboardMap empty;

  struct Case {
    const char* name;
    const KeyboardMap& map;
    std::string_view key;
    std::optional<uint8_t> want;
  };
  const Case cases[] = {
      {"letter on us", us, "D", 40},
      {"digit on us", us, "1", 10},
      {"space", us, "Space", 65},
      {"function key by symbol", us, "F5", 71},
      {"digit on the second level (AZERTY)", azerty, "1", 10},
      {"letter moved by the layout (Dvorak)", dvorak, "D", 43},
      {"Cyrillic first group: the key's place", ru_us, "D", 40},
      {"no table at all: the place", empty, "K", 45},
      {"no table: F12", empty, "F12", 96},
      {"no table: 0", empty, "0", 19},
      {"no place for a named key without a table", empty, "PageUp", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(keycode_for(c.key, c.map), c.want) << c.name;
}

TEST(X11Keys, ModifierMasksFromTheServersTable) {
  // Alt_L on key 64, Num_Lock on 77, Super_L on 133.
  const KeyboardMap map = keyboard({{64, 0xffe9, 0xffe7}, {77, 0xff7f, 0xff7f}, {133, 0xffeb, 0xffeb}});
  std::vector<uint8_t> table(8 * 2, 0);
  table[3 * 2] = 64;   // Mod1
  table[4 * 2] = 77;   // Mod2
  table[6 * 2] = 133;  // Mod4
  EXPECT_EQ(modifier_masks(table, 2, map), (ModifierMasks{kMod1Mask, kMod4Mask, kMod2Mask}));

  // Num Lock moved to Mod3; Alt on nothing keeps its usual bit.
  std::vector<uint8_t> moved(8 * 2, 0);
  moved[5 * 2 + 1] = 77;
  EXPECT_EQ(modifier_masks(moved, 2, map), (ModifierMasks{kMod1Mask, kMod4Mask, 1 << 5}));
}

TEST(X11Keys, GrabsCoverTheLockVariants) {
  const ModifierMasks masks;
  const uint16_t ctrl_alt = grab_modifiers(kModCtrl | kModAlt, masks);
  EXPECT_EQ(ctrl_alt, kControlMask | kMod1Mask);
  EXPECT_EQ(grab_modifiers(kModCtrl | kModShift, masks), kControlMask | kShiftMask);
  EXPECT_EQ(grab_variants(ctrl_alt, masks),
            (std::vector<uint16_t>{0x0c, 0x0c | kLockMask, 0x0c | kMod2Mask, 0x0c | kLockMask | kMod2Mask}));

  // A press with Caps Lock, Num Lock, a mouse button and the second group
  // held is still Ctrl+Alt.
  const uint16_t pressed = ctrl_alt | kLockMask | kMod2Mask | (1 << 8) | (1 << 13);
  EXPECT_EQ(combination_state(pressed, masks), ctrl_alt);
  EXPECT_EQ(combination_state(kControlMask | kShiftMask | kMod4Mask, masks), kControlMask | kShiftMask | kMod4Mask);
}

}  // namespace
}  // namespace nilora::x11
