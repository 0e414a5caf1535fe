#pragma once
// A call's arguments arrive as the JSON text the page wrote. The desktop shell
// and the harness both decode that text here, so that a text neither can read
// is answered with the same sentence on both.
//
// The caller answers an unknown command as unknown before it decodes anything:
// a page that sends broken arguments to a name that does not exist learns
// first that the name does not exist.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nilora {

// The argument object of `command`, or the text the call answers:
// - a text that is not JSON names the argument in whose value reading stopped
//   (invalid_arg_text, with its caller_name and the reason), or, when it
//   stopped outside every argument's value (a key, a comma, the braces), says
//   the arguments as a whole cannot be read (unreadable_args_text);
// - a key given twice inside one argument's record is refused as the record
//   reader would (duplicate_field_failure).
// No answer carries more of what the caller sent than an argument's or a
// field's name (as caller_name shows it) and a surrogate's escape.
std::expected<nlohmann::json, std::string> decode_call_args(std::string_view command, std::string_view text);

// Why a JSON text cannot be read, as the kind of fault only: an answer goes
// back to a page that may have sent megabytes, and never repeats them. An
// unpaired UTF-16 surrogate escape (a page's string cut between the two halves
// of an emoji, say) is named by its escape, "lone surrogate `\ud83d` in a
// string"; a number too long to hold is "number too large"; any other fault
// by the reader's own description of it ("invalid literal", "invalid string:
// missing closing quote", "unexpected end of input; expected '}'"), without
// anything it read. A description the reader words otherwise reads
// "unreadable JSON".
std::string unreadable_json_reason(std::string_view text, size_t stopped_at, std::string_view reader_message);

std::string unreadable_args_text(std::string_view command, std::string_view reason);

// The UTF-8 text of a call's arguments as the desktop's page channel hands
// them over (UTF-16, which may hold a lone surrogate where a page sends its
// strings past the bridge script's JSON.stringify). A lone surrogate becomes
// its JSON escape, so that the call is refused exactly as the escaped form
// is, never stored with a stand-in character; after an escaping backslash,
// where no escape can follow, it becomes U+FFFD, which the reader refuses
// there too.
std::string call_text_from_utf16(std::u16string_view text);

// More argument text than any command is given in earnest: the longest is a
// note's save, 20,000 characters of text and 200 of title, under 250 KB even
// with every character written as the longest JSON escape. A longer text is
// refused by its length alone, before anything reads it.
inline constexpr size_t kMaxCallArgsBytes = 1 << 20;

std::string call_too_large_text(std::string_view command);

}  // namespace nilora
