#pragma once
// Key combinations of the global-shortcut facility: a set of modifiers and one
// key, read from texts such as "Ctrl+Alt+D". Two combinations are the same
// shortcut when their modifier sets and keys are equal, whatever the spelling.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nilora {

enum Modifier : uint8_t {
  kModCtrl = 1,
  kModAlt = 2,
  kModShift = 4,
  kModSuper = 8,
};

struct KeyCombination {
  uint8_t modifiers = 0;  // bits of Modifier
  std::string key;        // canonical key name ("D", "Space", "F5", "Up", ...)

  int modifier_count() const;
  // "Ctrl+Alt+Shift+Super+Key" with the modifiers present, in that order.
  std::string text() const;
  bool operator==(const KeyCombination&) const = default;
};

// Parses a key-combination text. Tokens are cut at "+", trimmed and compared
// without regard to case; modifiers may repeat; exactly one key name, last.
std::optional<KeyCombination> parse_key_combination(std::string_view text);

// The canonical name of a key, or nothing for a name the facility does not know.
std::optional<std::string> canonical_key_name(std::string_view name);

}  // namespace nilora
