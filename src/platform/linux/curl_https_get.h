#pragma once
// The HTTPS transport on libcurl: plain blocking calls, usable from any
// thread, with no event loop of its own.

#include <string>

#include "platform/https_get.h"

namespace nilora {

class CurlHttpsGet final : public HttpsGet {
 public:
  // With `ca_file`, that file's certificates are the only ones trusted (the
  // harness's test server); otherwise the system's.
  explicit CurlHttpsGet(std::string ca_file = {});
  Result<std::string> get(std::string_view url) override;

 private:
  std::string ca_file_;
};

}  // namespace nilora
