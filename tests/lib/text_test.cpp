/*
 * Checks white space collapsing, character counting and UTF-8 validation on plain, accented, emoji
 * and malformed text.
 */
#include "lib/text.h"

#include <gtest/gtest.h>

namespace nilora {
namespace {

TEST(TextHelpers, CollapsesEveryUnicodeSpaceAndCountsCharacters) {
  struct Case {
    std::string in;
    std::string out;
    size_t length;
  };
  const Case cases[] = {
      {"  call\n\tmom  ", "call mom", 8},
      {"", "", 0},
      {" \t\r\n ", "", 0},
      {"a\u00A0\u2003\u3000b", "a b", 3},
      {"\u2028line\u2029", "line", 4},
      {"chai \u2615 time", "chai \u2615 time", 11},
      {"na\u00EFve  caf\u00E9", "na\u00EFve caf\u00E9", 10},
      {"\U0001F600\U0001F600", "\U0001F600\U0001F600", 2},
      {"zero\u200Bwidth", "zero\u200Bwidth", 10},  // not white space
      {"bad\xFF byte", "bad\xFF byte", 9},
  };
  for (const auto& c : cases) {
    std::string collapsed = collapse_whitespace(c.in);
    EXPECT_EQ(collapsed, c.out);
    // Counts code points, not bytes: the two emoji take eight bytes and count 2. A stray 0xFF
    // counts as one, giving 3 + 1 + 5 = 9.
    EXPECT_EQ(utf8_length(collapsed), c.length) << c.out;
  }
}

TEST(TextHelpers, ValidUtf8) {
  // The literal in the last case is split because a hex escape takes every hex digit after it, and
  // `b` is one.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"caf\u00E9 \u2615 \U0001F600", true},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"a\xFF" "b", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

}  // namespace
}  // namespace nilora
