/*
 * Converts between UTF-8 and UTF-16 in two passes, one that measures and one that fills, and turns
 * system error codes into text.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <climits>
#include <system_error>

namespace nilora::win {

std::optional<std::wstring> to_wide(std::string_view utf8) {
  // The Windows call reports a zero length as an error, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int in = static_cast<int>(utf8.size());
  // With an explicit length no terminator is counted: the two bytes of "é" give n = 1.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in, out.data(), n) != n) return std::nullopt;
  return out;
}

std::optional<std::string> to_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  // The API takes int lengths; a larger size would be cut by the cast.
  if (utf16.size() > INT_MAX) return std::nullopt;
  const int in = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in, out.data(), n, nullptr, nullptr) != n)
    return std::nullopt;
  return out;
}

std::string system_message(unsigned long code) {
  return std::system_category().message(static_cast<int>(code));
}

}  // namespace nilora::win
