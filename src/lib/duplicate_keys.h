#pragma once
// Keys given twice in a JSON text. A parsed value keeps only the last of them,
// so a call's arguments are searched in the text the page sent.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nilora {

// Where a key is given twice inside one object of a JSON text: each such key
// as its path (object keys, array positions as numbers) from the top, in
// reading order. Empty for text that is not JSON.
using JsonPath = std::vector<std::string>;
std::vector<JsonPath> duplicate_keys(std::string_view json_text);

// A call whose arguments (`paths` relative to the argument object) give a key
// twice inside one argument's record is refused as the record reader would:
// "duplicate field `KEY`" under that argument, both names as caller_name
// shows them. A top-level argument given twice
// is read as its last value, as the parsed payload has it.
std::optional<std::string> duplicate_field_failure(std::string_view command, const std::vector<JsonPath>& paths);

}  // namespace nilora
