#pragma once
// Unicode-aware text measuring for user-typed fields. Lengths are counted in
// characters (code points), never bytes, and white space means every Unicode
// white-space character, so a pasted non-breaking space or line separator
// collapses like an ordinary one.

#include <cstddef>
#include <string>
#include <string_view>

namespace nilora {

// Number of code points; a byte that does not start a valid UTF-8 sequence
// counts as one character.
size_t utf8_length(std::string_view text);

// True when every byte belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

// True for the code points of the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Trims Unicode white space from both ends; a broken sequence is not space.
std::string_view trim_unicode_whitespace(std::string_view text);

// Every run of white space becomes one ASCII space, and the ends are trimmed.
std::string collapse_whitespace(std::string_view text);

// The text without the white space at its end.
std::string_view trim_end_whitespace(std::string_view text);

// The first `n` characters (all of it when shorter); never splits one.
std::string_view truncate_chars(std::string_view text, size_t n);

}  // namespace nilora
