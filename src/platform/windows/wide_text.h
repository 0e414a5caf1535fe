#pragma once
// The core's texts are UTF-8; Windows takes UTF-16. Conversions are strict:
// a text that is not valid in its encoding converts to nothing, never to a
// guess.

#include <optional>
#include <string>
#include <string_view>

namespace nilora::win {

std::optional<std::wstring> to_wide(std::string_view utf8);
std::optional<std::string> to_utf8(std::wstring_view utf16);

// The system's sentence for an error code (GetLastError, a registry status).
std::string system_message(unsigned long code);

}  // namespace nilora::win
