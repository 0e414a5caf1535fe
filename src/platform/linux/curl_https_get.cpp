#include "platform/linux/curl_https_get.h"

#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace nilora {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl is loaded at the first request, not with the program: it brings
// some twenty libraries (TLS, LDAP, SSH, IDN...) whose loading and symbol
// lookups cost every start tens of milliseconds, for an update check that
// runs a while after the start, if at all.
struct CurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  std::string failure;  // why it could not be loaded; empty when loaded
};

template <class F>
bool bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

const CurlApi& curl_api() {
  static const CurlApi api = [] {
    CurlApi a;
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      a.failure = std::string("libcurl could not be loaded: ") + (why ? why : "unknown reason");
      return a;
    }
    // Never closed: libcurl keeps global state for the whole process.
    if (!bind(lib, "curl_global_init", a.global_init) || !bind(lib, "curl_easy_init", a.easy_init) ||
        !bind(lib, "curl_easy_cleanup", a.easy_cleanup) || !bind(lib, "curl_easy_setopt", a.easy_setopt) ||
        !bind(lib, "curl_easy_getinfo", a.easy_getinfo) || !bind(lib, "curl_easy_perform", a.easy_perform) ||
        !bind(lib, "curl_easy_strerror", a.easy_strerror)) {
      a.failure = "libcurl lacks a function this program uses";
      return a;
    }
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) a.failure = "curl_global_init failed";
    return a;
  }();
  return api;
}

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
    if (curl_api().easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &app_connect) != CURLE_OK || app_connect == 0)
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

}  // namespace

CurlHttpsGet::CurlHttpsGet(std::string ca_file, CurlTimeouts timeouts)
    : ca_file_(std::move(ca_file)), timeouts_(timeouts) {}

Result<std::string> CurlHttpsGet::get(std::string_view url) {
  if (!url.starts_with("https://")) return fail(AppError::io("only https addresses are fetched"));
  const CurlApi& api = curl_api();
  if (!api.failure.empty()) return fail(AppError::io(api.failure));
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api.easy_init(), api.easy_cleanup);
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
  set(api.easy_setopt(h, CURLOPT_URL, address.c_str()));
  set(api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(api.easy_setopt(h, CURLOPT_USERAGENT, agent.c_str()));
  set(api.easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count())));
  set(api.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count())));
  set(api.easy_setopt(h, CURLOPT_BUFFERSIZE, 1024L));
  set(api.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data));
  set(api.easy_setopt(h, CURLOPT_WRITEDATA, &t));
  set(api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  set(api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress));
  set(api.easy_setopt(h, CURLOPT_XFERINFODATA, &t));
  set(api.easy_setopt(h, CURLOPT_ERRORBUFFER, error));
  // Proxies come from https_proxy / no_proxy, which libcurl reads itself.
  if (!ca_file_.empty()) {
    set(api.easy_setopt(h, CURLOPT_CAINFO, ca_file_.c_str()));
    set(api.easy_setopt(h, CURLOPT_CAPATH, nullptr));
  }
  if (!ok) return fail(AppError::io("curl option refused"));

  const CURLcode rc = api.easy_perform(h);
  if (t.too_long) return fail(AppError::io("answer longer than 8192 bytes"));
  if (t.stalled) return fail(AppError::io("no progress for " + std::to_string(timeouts_.stall.count()) + " ms"));
  if (rc != CURLE_OK) return fail(AppError::io(error[0] ? error : api.easy_strerror(rc)));
  long status = 0;
  if (api.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
    return fail(AppError::io("status " + std::to_string(status)));
  return std::move(t.body);
}

}  // namespace nilora
