#include "platform/linux/curl_https_get.h"

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "platform/linux/library_loader.h"

namespace nilora {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl is loaded at the first request, not with the program: it brings
// some twenty libraries (TLS, LDAP, SSH, IDN...) whose loading and symbol
// lookups cost every start tens of milliseconds, for an update check that
// runs a while after the start, if at all.
#define NILORA_CURL_FUNCTIONS(X) \
  X(curl_global_init) \
  X(curl_easy_init) \
  X(curl_easy_cleanup) \
  X(curl_easy_setopt) \
  X(curl_easy_getinfo) \
  X(curl_easy_strerror) \
  X(curl_multi_init) \
  X(curl_multi_add_handle) \
  X(curl_multi_remove_handle) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_wakeup) \
  X(curl_multi_info_read) \
  X(curl_multi_cleanup)

struct CurlApi {
  NILORA_CURL_FUNCTIONS(NILORA_LIBRARY_FIELD)
  std::expected<void, std::string> loaded;  // else why it could not be loaded
};

const CurlApi& curl_api() {
  return load_once<CurlApi>([](CurlApi& table) -> std::expected<void, std::string> {
    auto loaded = load_library({"libcurl.so.4"}, {NILORA_CURL_FUNCTIONS(NILORA_LIBRARY_ENTRY)});
    if (loaded && table.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      return std::unexpected("curl_global_init failed");
    return loaded;
  });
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
    if (curl_api().curl_easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &app_connect) != CURLE_OK ||
        app_connect == 0)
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

constexpr std::string_view kCancelled = "the request was cancelled: the program is ending";

}  // namespace

// The transfer runs on a multi handle of its own, so that cancel() can wake
// its wait at once instead of at libcurl's next progress call.
Result<int> CurlHttpsGet::perform(void* h) {
  const CurlApi& api = curl_api();
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(api.curl_multi_init(), api.curl_multi_cleanup);
  if (!multi) return fail(AppError::io("curl_multi_init failed"));
  CURLM* m = multi.get();
  if (api.curl_multi_add_handle(m, h) != CURLM_OK) return fail(AppError::io("curl_multi_add_handle failed"));
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
      api.curl_multi_remove_handle(m, h);
      return fail(AppError::io(std::string(kCancelled)));
    }
    in_flight_.push_back(m);
  }
  int rc = CURLE_OK;
  bool cancelled = false;
  std::string failure;
  for (;;) {
    int running = 0;
    if (const CURLMcode mc = api.curl_multi_perform(m, &running); mc != CURLM_OK) {
      failure = "curl_multi_perform failed";
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = api.curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE) rc = msg->data.result;
      break;
    }
    {
      std::lock_guard lock(mutex_);
      cancelled = cancelled_;
    }
    if (cancelled) break;
    // The wait ends at the transfer's next event, its own time limits, or a
    // cancel's wake-up.
    if (api.curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      failure = "curl_multi_poll failed";
      break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    std::erase(in_flight_, m);
  }
  api.curl_multi_remove_handle(m, h);
  if (cancelled) return fail(AppError::io(std::string(kCancelled)));
  if (!failure.empty()) return fail(AppError::io(failure));
  return rc;
}

void CurlHttpsGet::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  // Loads nothing when no request ever ran.
  for (void* m : in_flight_) curl_api().curl_multi_wakeup(m);
}

CurlHttpsGet::CurlHttpsGet(std::string ca_file, CurlTimeouts timeouts)
    : ca_file_(std::move(ca_file)), timeouts_(timeouts) {}

Result<std::string> CurlHttpsGet::get(std::string_view url) {
  if (!url.starts_with("https://")) return fail(AppError::io("only https addresses are fetched"));
  const CurlApi& api = curl_api();
  if (!api.loaded) return fail(AppError::io(api.loaded.error()));
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api.curl_easy_init(), api.curl_easy_cleanup);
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
  set(api.curl_easy_setopt(h, CURLOPT_URL, address.c_str()));
  set(api.curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(api.curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(api.curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(api.curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str()));
  set(api.curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(api.curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(api.curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(api.curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(api.curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count())));
  set(api.curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count())));
  set(api.curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 1024L));
  set(api.curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data));
  set(api.curl_easy_setopt(h, CURLOPT_WRITEDATA, &t));
  set(api.curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  set(api.curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress));
  set(api.curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t));
  set(api.curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error));
  // A name lookup runs on a thread of libcurl's own, which no limit of ours
  // reaches: after a cancel (the program ends) libcurl would wait for it to
  // give up, seconds on a network whose name servers do not answer. Told
  // this, it leaves the lookup to end by itself. A libcurl older than the
  // option refuses it, and there the end waits for the lookup.
  if (const CURLcode c = api.curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L); c != CURLE_UNKNOWN_OPTION) set(c);
  // Proxies come from https_proxy / no_proxy, which libcurl reads itself.
  if (!ca_file_.empty()) {
    set(api.curl_easy_setopt(h, CURLOPT_CAINFO, ca_file_.c_str()));
    set(api.curl_easy_setopt(h, CURLOPT_CAPATH, nullptr));
  }
  if (!ok) return fail(AppError::io("curl option refused"));

  auto rc = perform(h);
  if (!rc) return fail(rc.error());
  if (t.too_long) return fail(AppError::io("answer longer than 8192 bytes"));
  if (t.stalled) return fail(AppError::io("no progress for " + std::to_string(timeouts_.stall.count()) + " ms"));
  if (*rc != CURLE_OK) return fail(AppError::io(error[0] ? error : api.curl_easy_strerror(static_cast<CURLcode>(*rc))));
  long status = 0;
  if (api.curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
    return fail(AppError::io("status " + std::to_string(status)));
  return std::move(t.body);
}

}  // namespace nilora
