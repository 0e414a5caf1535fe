/*
 * Reads key combinations from text into a modifier mask and one canonical key name, and writes
 * them back as text. The parser splits at '+', tries each piece as a modifier first and hands the
 * others to canonical_key_name. Anything unknown refuses the whole text instead of giving a
 * partial combination. Because the text form has a fixed modifier order, "shift + ctrl + a" comes
 * back as "Ctrl+Shift+A".
 */
#include "platform/key_combination.h"

#include <array>
#include <cctype>
#include <utility>

#include "lib/text.h"

namespace nilora {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values, which a plain char can hold for bytes beyond ASCII.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Expects upper-case input. The "CMDOR..." and "COMMANDOR..." spellings mean Ctrl here, while CMD
// or COMMAND alone means Super.
std::optional<uint8_t> modifier_of(const std::string& up) {
  if (up == "CTRL" || up == "CONTROL" || up == "CMDORCTRL" || up == "CMDORCONTROL" || up == "COMMANDORCTRL" ||
      up == "COMMANDORCONTROL")
    return kModCtrl;
  if (up == "ALT" || up == "OPTION") return kModAlt;
  if (up == "SHIFT") return kModShift;
  if (up == "SUPER" || up == "CMD" || up == "COMMAND") return kModSuper;
  return std::nullopt;
}

// Named keys besides letters, digits and function keys: every upper-case
// spelling the facility accepts, and the canonical name it stands for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 58> kNamedKeys{{
    {"SPACE", "Space"},         {"ENTER", "Enter"},          {"RETURN", "Enter"},
    {"TAB", "Tab"},             {"ESCAPE", "Escape"},        {"ESC", "Escape"},
    {"BACKSPACE", "Backspace"}, {"DELETE", "Delete"},        {"DEL", "Delete"},
    {"INSERT", "Insert"},       {"HOME", "Home"},            {"END", "End"},
    {"PAGEUP", "PageUp"},       {"PAGEDOWN", "PageDown"},    {"UP", "Up"},
    {"ARROWUP", "Up"},          {"DOWN", "Down"},            {"ARROWDOWN", "Down"},
    {"LEFT", "Left"},           {"ARROWLEFT", "Left"},       {"RIGHT", "Right"},
    {"ARROWRIGHT", "Right"},    {"PRINTSCREEN", "PrintScreen"}, {"PAUSE", "Pause"},
    {"MINUS", "Minus"},         {"-", "Minus"},              {"EQUAL", "Equal"},
    {"=", "Equal"},             {"COMMA", "Comma"},          {",", "Comma"},
    {"PERIOD", "Period"},       {".", "Period"},             {"SLASH", "Slash"},
    {"/", "Slash"},             {"SEMICOLON", "Semicolon"},  {";", "Semicolon"},
    {"QUOTE", "Quote"},         {"'", "Quote"},              {"BRACKETLEFT", "BracketLeft"},
    {"[", "BracketLeft"},       {"BRACKETRIGHT", "BracketRight"}, {"]", "BracketRight"},
    {"BACKSLASH", "Backslash"}, {"\\", "Backslash"},         {"BACKQUOTE", "Backquote"},
    {"`", "Backquote"},         {"NUMPADADD", "NumpadAdd"},  {"NUMADD", "NumpadAdd"},
    {"NUMPADSUBTRACT", "NumpadSubtract"}, {"NUMSUBTRACT", "NumpadSubtract"},
    {"NUMPADMULTIPLY", "NumpadMultiply"}, {"NUMMULTIPLY", "NumpadMultiply"},
    {"NUMPADDIVIDE", "NumpadDivide"}, {"NUMDIVIDE", "NumpadDivide"},
    {"NUMPADDECIMAL", "NumpadDecimal"}, {"NUMDECIMAL", "NumpadDecimal"},
    {"NUMPADENTER", "NumpadEnter"}, {"NUMENTER", "NumpadEnter"},
}};

bool all_digits(std::string_view s) {
  // Without this an empty string would pass as all digits.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int KeyCombination::modifier_count() const {
  int n = 0;
  // Each round clears the lowest set bit, so the loop runs once per modifier: binary 101 becomes
  // 100, then 0, which counts 2.
  for (uint8_t m = modifiers; m; m &= static_cast<uint8_t>(m - 1)) ++n;
  return n;
}

std::string KeyCombination::text() const {
  std::string out;
  if (modifiers & kModCtrl) out += "Ctrl+";
  if (modifiers & kModAlt) out += "Alt+";
  if (modifiers & kModShift) out += "Shift+";
  if (modifiers & kModSuper) out += "Super+";
  return out + key;
}

std::optional<std::string> canonical_key_name(std::string_view name) {
  const std::string up = upper(name);
  if (up.size() == 1 && ((up[0] >= 'A' && up[0] <= 'Z') || (up[0] >= '0' && up[0] <= '9'))) return up;
  // Physical-key spellings: "KeyA", "Digit1".
  if (up.size() == 4 && up.starts_with("KEY") && up[3] >= 'A' && up[3] <= 'Z') return up.substr(3);
  if (up.size() == 6 && up.starts_with("DIGIT") && up[5] >= '0' && up[5] <= '9') return up.substr(5);
  // A leading zero keeps "F05" out of this branch, and no later rule matches it either.
  if (up.size() >= 2 && up[0] == 'F' && all_digits(std::string_view(up).substr(1)) && up[1] != '0') {
    const std::string digits = up.substr(1);
    // The length test comes before stoi, which throws on a number too long for an int. "F24"
    // passes; "F25" and "F100" give nothing.
    if (digits.size() <= 2) {
      const int n = std::stoi(digits);
      if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    }
    return std::nullopt;
  }
  // The exact length keeps the prefixes apart: "NUMPAD7" matches the first and "NUM7" the second,
  // and both become "Numpad7".
  for (std::string_view prefix : {std::string_view("NUMPAD"), std::string_view("NUM")}) {
    if (up.size() == prefix.size() + 1 && up.starts_with(prefix) && up.back() >= '0' && up.back() <= '9')
      return "Numpad" + up.substr(prefix.size());
  }
  for (const auto& [spelling, canonical] : kNamedKeys)
    if (up == spelling) return std::string(canonical);
  return std::nullopt;
}

std::optional<KeyCombination> parse_key_combination(std::string_view text) {
  KeyCombination combo;
  // Modifiers are not tried on this path, so "Ctrl" alone is refused, as is " a " with its spaces,
  // though "Ctrl + a" is accepted.
  if (text.find('+') == std::string_view::npos) {
    // A lone key name is read as it stands, untrimmed.
    auto key = canonical_key_name(text);
    if (!key) return std::nullopt;
    combo.key = std::move(*key);
    return combo;
  }
  bool have_key = false;
  size_t start = 0;
  while (true) {
    const size_t plus = text.find('+', start);
    const std::string_view token =
        trim_unicode_whitespace(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    // The key has to be the last piece, so "A+Ctrl" and "A+B" are refused. Empty pieces refuse
    // "+A", "Ctrl+" and "Ctrl++"; the plus sign itself cannot be named as a key by its character.
    if (token.empty() || have_key) return std::nullopt;
    const std::string up = upper(token);
    if (auto mod = modifier_of(up)) {
      // A repeated modifier sets the same bit again, so "Ctrl+Control+A" equals "Ctrl+A".
      combo.modifiers |= *mod;
    } else {
      auto key = canonical_key_name(token);
      if (!key) return std::nullopt;
      combo.key = std::move(*key);
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Reached with modifiers only, as in "Ctrl+Shift".
  if (!have_key) return std::nullopt;
  return combo;
}

}  // namespace nilora
