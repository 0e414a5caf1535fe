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
//   (invalid_arg_text, with the reason), or, when it stopped outside every
//   argument's value (a key, a comma, the braces), says the arguments as a
//   whole cannot be read (unreadable_args_text);
// - a key given twice inside one argument's record is refused as the record
//   reader would (duplicate_field_failure).
std::expected<nlohmann::json, std::string> decode_call_args(std::string_view command, std::string_view text);

// Why a JSON text cannot be read. An unpaired UTF-16 surrogate escape (a page's
// string cut between the two halves of an emoji, say) is named by its escape,
// "lone surrogate `\ud83d` in a string"; any other fault by the reader's own
// description. Never carries the bytes that were read, which may not be UTF-8.
std::string unreadable_json_reason(std::string_view text, size_t stopped_at, std::string_view reader_message);

std::string unreadable_args_text(std::string_view command, std::string_view reason);

}  // namespace nilora
