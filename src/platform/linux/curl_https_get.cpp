#include "platform/linux/curl_https_get.h"

#include <chrono>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace nilora {
namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
  std::string body;
  bool too_long = false;
  bool stalled = false;
  bool connected = false;
  std::chrono::milliseconds stall_limit{};
  curl_off_t last_bytes = -1;
  Clock::time_point last_progress = Clock::now();
  CURL* handle = nullptr;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t.body.size() + n > HttpsLimits::kMaxBodyBytes) {
    t.too_long = true;
    return 0;  // makes libcurl stop with a write error
  }
  t.body.append(data, n);
  return n;
}

// libcurl's own low-speed check averages over its window, so a server that
// sends a byte now and then would pass it; this one counts the time since the
// last byte moved, from the moment the TLS connection stands.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = Clock::now();
  if (!t.connected) {
    curl_off_t app_connect = 0;
    if (curl_easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &app_connect) != CURLE_OK || app_connect == 0)
      return 0;
    t.connected = true;
    t.last_progress = now;
  }
  const curl_off_t bytes = dlnow + ulnow;
  if (bytes != t.last_bytes) {
    t.last_bytes = bytes;
    t.last_progress = now;
    return 0;
  }
  if (now - t.last_progress > t.stall_limit) {
    t.stalled = true;
    return 1;
  }
  return 0;
}

void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttpsGet::CurlHttpsGet(std::string ca_file, CurlTimeouts timeouts)
    : ca_file_(std::move(ca_file)), timeouts_(timeouts) {
  init_once();
}

Result<std::string> CurlHttpsGet::get(std::string_view url) {
  if (!url.starts_with("https://")) return fail(AppError::io("only https addresses are fetched"));
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail(AppError::io("curl_easy_init failed"));
  CURL* h = curl.get();
  Transfer t;
  t.handle = h;
  t.stall_limit = timeouts_.stall;
  const std::string address(url);
  const std::string agent(HttpsLimits::kUserAgent);
  char error[CURL_ERROR_SIZE] = {};
  bool ok = true;
  auto set = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, address.c_str()));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str()));
  set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count())));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count())));
  set(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 1024L));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &t));
  set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress));
  set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error));
  // Proxies come from https_proxy / no_proxy, which libcurl reads itself.
  if (!ca_file_.empty()) {
    set(curl_easy_setopt(h, CURLOPT_CAINFO, ca_file_.c_str()));
    set(curl_easy_setopt(h, CURLOPT_CAPATH, nullptr));
  }
  if (!ok) return fail(AppError::io("curl option refused"));

  const CURLcode rc = curl_easy_perform(h);
  if (t.too_long) return fail(AppError::io("answer longer than 8192 bytes"));
  if (t.stalled) return fail(AppError::io("no progress for " + std::to_string(timeouts_.stall.count()) + " ms"));
  if (rc != CURLE_OK) return fail(AppError::io(error[0] ? error : curl_easy_strerror(rc)));
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
    return fail(AppError::io("status " + std::to_string(status)));
  return std::move(t.body);
}

}  // namespace nilora
