#pragma once
// The HTTPS transport on libcurl: plain blocking calls, usable from any
// thread, with no event loop of its own; a cancel ends them at once. libcurl is loaded at the first
// request; without it each request fails with the loader's reason.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/https_get.h"

namespace nilora {

// The program always uses the standard limits; tests shorten them.
struct CurlTimeouts {
  std::chrono::milliseconds connect = HttpsLimits::kConnectTimeout;
  std::chrono::milliseconds stall = HttpsLimits::kStallTimeout;
  std::chrono::milliseconds total = HttpsLimits::kTotalTimeout;
};

class CurlHttpsGet final : public HttpsGet {
 public:
  // With `ca_file`, that file's certificates are the only ones trusted (the
  // harness's test server); otherwise the system's.
  explicit CurlHttpsGet(std::string ca_file = {}, CurlTimeouts timeouts = {});
  Result<std::string> get(std::string_view url) override;
  void cancel() override;

 private:
  // Runs the prepared transfer (a libcurl easy handle); libcurl's result
  // code, or why it did not run to its end (a cancel above all).
  Result<int> perform(void* handle);

  std::string ca_file_;
  CurlTimeouts timeouts_;
  std::mutex mutex_;  // guards the members below
  bool cancelled_ = false;
  std::vector<void*> in_flight_;  // the transfers' multi handles
};

}  // namespace nilora
