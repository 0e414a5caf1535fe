/*
 * Counts, checks, trims, collapses and cuts UTF-8 text by code point, all through decode. On a
 * malformed byte the counting, collapsing and cutting loops step one byte, validation fails and
 * trimming stops. The trimmed and cut views point into the caller's text, which must outlive them.
 */
#include "lib/text.h"

namespace nilora {
namespace {

// Decodes one code point at `i`; answers its length in bytes, or 0 for a byte
// that does not begin a well-formed sequence.
size_t decode(std::string_view s, size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t len = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length; C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

}  // namespace

size_t utf8_length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    char32_t c;
    size_t n = decode(text, i, c);
    // A malformed byte counts as one character, which also keeps the loop moving.
    i += n == 0 ? 1 : n;
  }
  return count;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    const size_t n = decode(text, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_whitespace(std::string_view s) {
  while (!s.empty()) {
    char32_t c = 0;
    const size_t n = decode(s, 0, c);
    if (n == 0 || !is_unicode_space(c)) break;
    s.remove_prefix(n);
  }
  return trim_end_whitespace(s);
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    size_t n = decode(text, i, c);
    if (n != 0 && is_unicode_space(c)) {
      // A space is only noted here and written once more text follows, so leading and trailing
      // runs vanish and inner ones shrink to one.
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      const size_t take = n == 0 ? 1 : n;
      out.append(text.substr(i, take));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string_view trim_end_whitespace(std::string_view s) {
  while (!s.empty()) {
    // Step back to the start of the last scalar.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    char32_t c = 0;
    const size_t n = decode(s, i, c);
    // The length check catches stray continuation bytes: for 20 80 the step back lands on the
    // space, but its one byte does not reach the end, so nothing is trimmed.
    if (n == 0 || i + n != s.size() || !is_unicode_space(c)) break;
    s.remove_suffix(n);
  }
  return s;
}

std::string_view truncate_chars(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < n; ++count) {
    char32_t c = 0;
    const size_t len = decode(text, i, c);
    i += len == 0 ? 1 : len;
  }
  // i has moved by whole sequences, so the cut never splits a character; a text of n or fewer
  // comes back entire.
  return text.substr(0, i);
}

}  // namespace nilora
