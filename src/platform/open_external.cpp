/*
 * Decides whether an address may leave the program and, if so, passes it to the Opener. Length and
 * characters are checked over the whole address first, so is_https only has to look closely at the
 * host and port, and is_feedback_mail at the query. A refused address never reaches the opener,
 * and its own error is replaced by the caller's sentence.
 */
#include "platform/open_external.h"

#include <cctype>
#include <string>

namespace nilora {
namespace {

constexpr size_t kMaxAddressBytes = 4096;

bool printable_without_space(std::string_view s) {
  for (char c : s)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_https(std::string_view a) {
  constexpr std::string_view scheme = "https://";
  if (!a.starts_with(scheme)) return false;
  std::string_view rest = a.substr(scheme.size());
  const size_t end = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, end);
  if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (port.empty()) return false;
    for (char c : port)
      if (c < '0' || c > '9') return false;
    host = host.substr(0, colon);
  }
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host)
    if (!host_char(c)) return false;
  return true;
}

// The feedback link's query holds only what its encoding writes: unreserved
// characters and percent groups in "subject" and "body" fields.
bool is_feedback_mail(std::string_view a) {
  const std::string prefix = "mailto:" + std::string(kFeedbackAddress);
  if (!a.starts_with(prefix)) return false;
  std::string_view rest = a.substr(prefix.size());
  if (rest.empty()) return true;
  // Without this, a longer address that merely begins with the feedback address would pass.
  if (rest.front() != '?') return false;
  rest.remove_prefix(1);
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~' || c == '=' || c == '&';
    if (unreserved) continue;
    // Both hex digits must lie inside the query: "%20" passes and is skipped whole, while "%2" at
    // the end is refused.
    if (c == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

bool is_openable_address(std::string_view address) {
  if (address.size() > kMaxAddressBytes || !printable_without_space(address)) return false;
  return is_https(address) || is_feedback_mail(address);
}

Status open_external(Opener& opener, std::string_view address, std::string_view failure_message) {
  const AppError failure = AppError::invalid(std::string(failure_message));
  if (!is_openable_address(address)) return fail(failure);
  if (auto r = opener.open(address); !r) return fail(failure);
  return {};
}

}  // namespace nilora
