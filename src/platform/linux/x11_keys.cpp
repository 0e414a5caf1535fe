/*
 * Turns key names and modifier flags into the key codes and state bits that X uses, working only
 * on tables the caller passes in. A key name first becomes symbols, which are searched for in the
 * keyboard map; failing that, its place on a standard keyboard decides. Alt, Super and Num Lock
 * are found by their symbols in the modifier table, and the resulting masks serve both to build
 * grabs and to reduce an event's state, so both sides should use the same masks.
 */
#include "platform/linux/x11_keys.h"

#include <array>
#include <string>
#include <utility>

namespace nilora::x11 {

namespace {

constexpr uint32_t kNumLock = 0xff7f;
constexpr std::array<uint32_t, 4> kAltKeys{0xffe9, 0xffea, 0xffe7, 0xffe8};  // Alt_L, Alt_R, Meta_L, Meta_R
constexpr std::array<uint32_t, 2> kSuperKeys{0xffeb, 0xffec};

// Symbols of the non-character keys the settings can name.
constexpr std::array<std::pair<std::string_view, uint32_t>, 24> kNamedSymbols{{
    {"Space", 0x20},        {"Enter", 0xff0d},     {"Tab", 0xff09},        {"Escape", 0xff1b},
    {"Backspace", 0xff08},  {"Delete", 0xffff},    {"Insert", 0xff63},     {"Home", 0xff50},
    {"End", 0xff57},        {"PageUp", 0xff55},    {"PageDown", 0xff56},   {"Up", 0xff52},
    {"Down", 0xff54},       {"Left", 0xff51},      {"Right", 0xff53},      {"PrintScreen", 0xff61},
    {"Pause", 0xff13},      {"Minus", 0x2d},       {"Equal", 0x3d},        {"Comma", 0x2c},
    {"Period", 0x2e},       {"Slash", 0x2f},       {"Semicolon", 0x3b},    {"Quote", 0x27},
}};

// Key codes of a standard PC keyboard under the evdev rules, which X servers
// on Linux use: the place of each letter, digit and function key.
constexpr std::string_view kLetterRows = "QWERTYUIOPASDFGHJKLZXCVBNM";
// Runs parallel to `kLetterRows`: "D" is at index 12 there, so its code is 40. The jumps after 33
// and 46 are where a new letter row starts.
constexpr std::array<uint8_t, 26> kLetterCodes{24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 38, 39, 40,
                                               41, 42, 43, 44, 45, 46, 52, 53, 54, 55, 56, 57, 58};

// The symbols that stand for a key name: both cases of a letter.
std::vector<uint32_t> symbols_of(std::string_view key) {
  // Symbols of Latin letters and digits equal their ASCII codes, so "D" gives 0x44 and 0x64.
  // Either one identifies the key, whichever level the layout puts it on.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
    return {static_cast<uint32_t>(key[0]), static_cast<uint32_t>(key[0] - 'A' + 'a')};
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return {static_cast<uint32_t>(key[0])};
  // A lone "F" has already returned as a letter. F1 to F24 have consecutive symbols, so "F5" gives
  // 0xffbe + 4 = 0xffc2.
  if (key.size() >= 2 && key[0] == 'F') {
    const int n = std::stoi(std::string(key.substr(1)));
    if (n >= 1 && n <= 24) return {static_cast<uint32_t>(0xffbe + n - 1)};
  }
  if (key.size() == 7 && key.starts_with("Numpad") && key[6] >= '0' && key[6] <= '9')
    return {static_cast<uint32_t>(0xffb0 + key[6] - '0')};
  for (const auto& [name, sym] : kNamedSymbols)
    if (name == key) return {sym};
  // An unknown name has no symbols, so the search in `keycode_for` matches nothing and the place
  // on the keyboard is tried.
  return {};
}

std::optional<uint8_t> standard_place(std::string_view key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return kLetterCodes[kLetterRows.find(key[0])];
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') return static_cast<uint8_t>(10 + key[0] - '1');
  // Zero sits to the right of nine, so it follows nine's code 18 instead of preceding one's code
  // 10.
  if (key == "0") return 19;
  if (key == "Space") return 65;
  if (key.size() >= 2 && key[0] == 'F') {
    const int n = std::stoi(std::string(key.substr(1)));
    // The function keys' codes are not one run: F1 to F10 take 67 to 76, while F11 and F12 take 95
    // and 96.
    if (n >= 1 && n <= 10) return static_cast<uint8_t>(67 + n - 1);
    if (n == 11 || n == 12) return static_cast<uint8_t>(95 + n - 11);
  }
  return std::nullopt;
}

// Finds the first key in the modifier table that carries a wanted symbol in any column, and
// returns the bit of its row. With two codes per modifier, a match at index 11 is in row 11 / 2 =
// 5, so the mask is 1 << 5.
template <size_t N>
std::optional<uint16_t> mask_of_keys(const std::vector<uint8_t>& modifier_keycodes, uint8_t per_modifier,
                                     const KeyboardMap& map, const std::array<uint32_t, N>& wanted) {
  for (size_t i = 0; i < modifier_keycodes.size(); ++i) {
    const uint8_t code = modifier_keycodes[i];
    // Unused slots hold code 0. Without this check the subtraction below would go negative and
    // wrap to a huge row.
    if (code < map.min_keycode || map.per_keycode == 0) continue;
    const size_t row = static_cast<size_t>(code - map.min_keycode) * map.per_keycode;
    for (size_t c = 0; c < map.per_keycode && row + c < map.keysyms.size(); ++c)
      for (uint32_t sym : wanted)
        if (map.keysyms[row + c] == sym) return static_cast<uint16_t>(1u << (i / per_modifier));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint8_t> keycode_for(std::string_view key, const KeyboardMap& map) {
  const std::vector<uint32_t> wanted = symbols_of(key);
  if (map.per_keycode > 0) {
    // Only the first group counts: a Latin letter in columns 2 and 3 of a Cyrillic layout must not
    // match here, but fall through to the key's place.
    const size_t columns = std::min<size_t>(2, map.per_keycode);
    for (size_t row = 0; row * map.per_keycode < map.keysyms.size(); ++row) {
      for (size_t c = 0; c < columns; ++c) {
        const uint32_t sym = map.keysyms[row * map.per_keycode + c];
        // Rows are scanned upwards, so the lowest key code wins when several keys carry the
        // symbol. Key codes are one byte, hence the limit of 255.
        for (uint32_t w : wanted)
          if (sym == w && row + map.min_keycode <= 255) return static_cast<uint8_t>(row + map.min_keycode);
      }
    }
  }
  return standard_place(key);
}

ModifierMasks modifier_masks(const std::vector<uint8_t>& modifier_keycodes, uint8_t per_modifier,
                             const KeyboardMap& map) {
  ModifierMasks masks;
  // `per_modifier` is a divisor in the search; with an empty table the usual bits stand.
  if (per_modifier == 0) return masks;
  if (auto m = mask_of_keys(modifier_keycodes, per_modifier, map, kAltKeys)) masks.alt = *m;
  if (auto m = mask_of_keys(modifier_keycodes, per_modifier, map, kSuperKeys)) masks.super = *m;
  if (auto m = mask_of_keys(modifier_keycodes, per_modifier, map, std::array<uint32_t, 1>{kNumLock}))
    masks.num_lock = *m;
  return masks;
}

uint16_t grab_modifiers(uint8_t modifiers, const ModifierMasks& masks) {
  uint16_t out = 0;
  if (modifiers & kModCtrl) out |= kControlMask;
  if (modifiers & kModAlt) out |= masks.alt;
  if (modifiers & kModShift) out |= kShiftMask;
  if (modifiers & kModSuper) out |= masks.super;
  return out;
}

std::vector<uint16_t> grab_variants(uint16_t modifiers, const ModifierMasks& masks) {
  // Ctrl+Alt (0x0c) with the usual masks gives 0x0c, 0x0e, 0x1c and 0x1e.
  return {modifiers, static_cast<uint16_t>(modifiers | kLockMask), static_cast<uint16_t>(modifiers | masks.num_lock),
          static_cast<uint16_t>(modifiers | kLockMask | masks.num_lock)};
}

uint16_t combination_state(uint16_t state, const ModifierMasks& masks) {
  return state & (kShiftMask | kControlMask | masks.alt | masks.super);
}

}  // namespace nilora::x11
