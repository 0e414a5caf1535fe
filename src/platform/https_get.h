#pragma once
// One small HTTPS GET, the program's only network traffic (the update check).
// The desktop shell and the harness hand in the real transport
// (platform/linux/curl_https_get.*); tests use a fake.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "lib/error.h"

namespace nilora {

// What every transport keeps to: user agent "Nilo", HTTPS only, redirects
// never followed, a status other than 200 fails, and reading stops and fails
// once the body holds more than kMaxBodyBytes (exactly that many pass).
// Certificate and host checks are always on.
struct HttpsLimits {
  static constexpr std::string_view kUserAgent = "Nilo";
  static constexpr size_t kMaxBodyBytes = 8192;
  static constexpr std::chrono::milliseconds kConnectTimeout{6000};
  // The longest stretch without a byte moving either way.
  static constexpr std::chrono::milliseconds kStallTimeout{6000};
  // The whole request, so that a server dripping a byte now and then cannot
  // hold a check for hours.
  static constexpr std::chrono::milliseconds kTotalTimeout{30000};
};

class HttpsGet {
 public:
  virtual ~HttpsGet() = default;
  // The body of a 200 answer; any other outcome is an error.
  virtual Result<std::string> get(std::string_view url) = 0;
  // The program is ending: a request in flight fails at once, and so does
  // every later one. Callable from any thread.
  virtual void cancel() = 0;
};

}  // namespace nilora
