// The update check over a real TLS connection to a server on the loopback
// interface, with a certificate this test makes and trusts through the CA
// parameter only. Nothing leaves the machine.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/linux/curl_https_get.h"
#include "scheduler/jobs.h"
#include "scheduler/scheduler.h"
#include "support/harness_runner.h"
#include "support/test_app.h"
#include "update/update.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for 127.0.0.1, made with the openssl program.
bool make_certificate(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                          "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                          (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() +
                          "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Answers each connection with the raw bytes of `answer` (status line,
// headers, body), after an optional pause in the middle of it.
class TlsServer {
 public:
  explicit TlsServer(const fs::path& cert_dir) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(ctx_, (cert_dir / "cert.pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx_, (cert_dir / "key.pem").c_str(), SSL_FILETYPE_PEM);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    SSL_CTX_free(ctx_);
  }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // With `drip`, the bytes after `pause_after` go one at a time, `pause` apart.
  void answer(std::string head_and_body, std::chrono::milliseconds pause = {}, size_t pause_after = 0,
              bool drip = false) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(head_and_body);
    pause_ = pause;
    pause_after_ = pause_after;
    drip_ = drip;
  }
  std::string last_request() {
    std::lock_guard lock(mutex_);
    return request_;
  }

 private:
  void serve() {
    while (!stopping_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<size_t>(n));
        }
        std::string answer;
        std::chrono::milliseconds pause;
        size_t pause_after;
        bool drip;
        {
          std::lock_guard lock(mutex_);
          request_ = request;
          answer = answer_;
          pause = pause_;
          pause_after = pause_after_;
          drip = drip_;
        }
        const size_t first = pause.count() ? std::min(pause_after, answer.size()) : answer.size();
        SSL_write(ssl, answer.data(), static_cast<int>(first));
        for (size_t at = first; drip && at < answer.size() && !stopping_; ++at) {
          std::this_thread::sleep_for(pause);
          if (SSL_write(ssl, answer.data() + at, 1) <= 0) break;
        }
        if (!drip && first < answer.size()) {
          std::this_thread::sleep_for(pause);
          SSL_write(ssl, answer.data() + first, static_cast<int>(answer.size() - first));
        }
        SSL_shutdown(ssl);
        // Closing with unread bytes would reset the connection and could drop
        // the answer's tail: end our side, then wait for the client's close.
        ::shutdown(c, SHUT_WR);
        timeval wait{2, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
      }
      SSL_free(ssl);
      ::close(c);
    }
  }

  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::string answer_ = "HTTP/1.1 500 Not scripted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  std::chrono::milliseconds pause_{0};
  size_t pause_after_ = 0;
  bool drip_ = false;
  std::string request_;
};

std::string http(std::string_view status, std::string_view body, std::string_view extra = "") {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

// A JSON body of exactly `size` bytes saying version 0.1.0.
std::string body_of_size(size_t size) {
  std::string b = R"({"version":"0.1.0","pad":""})";
  b.insert(b.size() - 2, std::string(size - b.size(), 'x'));
  return b;
}

class HttpsFeed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The server writes to clients that gave up; that must not end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = fs::temp_directory_path() / ("nilora-https-" + std::to_string(::getpid()));
    ok_ = make_certificate(dir_ / "good") && make_certificate(dir_ / "other");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "openssl could not make a certificate";
  }
  UpdateAnswer check(TlsServer& server, const fs::path& ca) {
    HttpsUpdateFeed feed(std::make_shared<CurlHttpsGet>((ca / "cert.pem").string()), server.origin());
    return feed.check("0.1.0");
  }
  static inline fs::path dir_;
  static inline bool ok_ = false;
};

TEST_F(HttpsFeed, AnswersByWhatTheServerSays) {
  TlsServer server(dir_ / "good");
  using K = UpdateAnswer::Kind;
  struct Case {
    std::string name, answer;
    K kind;
  } cases[] = {
      {"newer, padded", http("200 OK", R"({"version":"  0.2.0 "})"), K::Newer},
      {"equal", http("200 OK", R"({"version":"0.1.0"})"), K::Current},
      {"lower", http("200 OK", R"({"version":"0.0.9"})"), K::Current},
      {"redirect", http("302 Found", "", "Location: /elsewhere.json\r\n"), K::Failed},
      {"not found", http("404 Not Found", R"({"version":"0.2.0"})"), K::Failed},
      {"8192 bytes", http("200 OK", body_of_size(8192)), K::Current},
      {"8193 bytes", http("200 OK", body_of_size(8193)), K::Failed},
      {"bad UTF-8", http("200 OK", "{\"version\":\"0.2.0\",\"x\":\"\xc3\"}"), K::Failed},
      {"trailing text", http("200 OK", R"({"version":"0.2.0"} more)"), K::Failed},
  };
  for (const auto& c : cases) {
    server.answer(c.answer);
    const auto a = check(server, dir_ / "good");
    EXPECT_EQ(a.kind, c.kind) << c.name << ": " << [&] {
      auto r = CurlHttpsGet((dir_ / "good" / "cert.pem").string()).get(server.origin() + "/latest.json");
      return r ? "fetched " + std::to_string(r->size()) + " bytes" : r.error().message();
    }();
    if (c.kind == K::Newer) {
      EXPECT_EQ(a.version, "0.2.0");
      EXPECT_EQ(a.download, server.origin() + "/download");
    }
  }
  const std::string request = server.last_request();
  EXPECT_TRUE(request.starts_with("GET /latest.json HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Nilo\r\n"), std::string::npos) << request;
}

TEST_F(HttpsFeed, RefusesAServerItDoesNotTrust) {
  TlsServer server(dir_ / "good");
  server.answer(http("200 OK", R"({"version":"0.2.0"})"));
  EXPECT_EQ(check(server, dir_ / "other").kind, UpdateAnswer::Kind::Failed);
  EXPECT_EQ(check(server, dir_ / "good").kind, UpdateAnswer::Kind::Newer);
}

TEST_F(HttpsFeed, GivesUpOnAStalledAnswer) {
  TlsServer server(dir_ / "good");
  const std::string answer = http("200 OK", R"({"version":"0.2.0"})");
  server.answer(answer, std::chrono::milliseconds(7500), answer.size() - 5);
  // The rest of the answer comes after 7.5 s; a check that waited for it would say newer.
  EXPECT_EQ(check(server, dir_ / "good").kind, UpdateAnswer::Kind::Failed);
}

// A server dripping a byte now and then never stalls long enough for the
// per-phase limits; the deadline for the whole request ends it. The deadline
// is shortened here so the drip can run past it quickly.
TEST_F(HttpsFeed, GivesUpOnADrippingServerAtTheDeadline) {
  TlsServer server(dir_ / "good");
  const std::string answer = http("200 OK", R"({"version":"0.2.0","pad":"xxxxxxxxxxxxxxxx"})");
  server.answer(answer, std::chrono::milliseconds(100), answer.size() - 40, true);
  CurlHttpsGet get((dir_ / "good" / "cert.pem").string(),
                   CurlTimeouts{.connect = std::chrono::seconds(6), .stall = std::chrono::seconds(6),
                                .total = std::chrono::milliseconds(1500)});
  const auto body = get.get(server.origin() + "/latest.json");
  ASSERT_FALSE(body) << *body;
  // Whole, the drip takes 4 s: the same server is read to the end without the short deadline.
  EXPECT_TRUE(CurlHttpsGet((dir_ / "good" / "cert.pem").string()).get(server.origin() + "/latest.json"));
}

// The program's end cancels a request in flight: it fails at once instead of
// at the whole request's deadline, and no later request goes out.
TEST_F(HttpsFeed, ACancelEndsARequestInFlightAndEveryLaterOne) {
  TlsServer server(dir_ / "good");
  // Bytes keep coming, a few a second: neither limit ends it for 30 s.
  server.answer(http("200 OK", body_of_size(4000)), std::chrono::milliseconds(100), 0, true);
  CurlHttpsGet get((dir_ / "good" / "cert.pem").string());
  auto fetched = std::async(std::launch::async, [&] { return get.get(server.origin() + "/latest.json"); });
  while (server.last_request().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  get.cancel();
  // Far below the 30 s the request would otherwise run.
  ASSERT_EQ(fetched.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto body = fetched.get();
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().message(), "file error: the request was cancelled: the program is ending");
  const auto later = get.get(server.origin() + "/latest.json");
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().message(), body.error().message());
}

// A network whose name server never answers, in namespaces of the process's
// own: loopback only, /etc/resolv.conf (seen by this process alone) naming a
// UDP socket that the caller holds and never answers, with lookups that give
// up after 8 s. The process must be single-threaded. Answers why it could not
// be made, or nothing.
std::optional<std::string> enter_silent_network(const fs::path& dir, int& name_server) {
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
    return std::string("no namespaces of its own: ") + std::strerror(errno);
  // Mounts made from here on stay in this process's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts not private: ") + std::strerror(errno);
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq lo{};
  std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(s, SIOCGIFFLAGS, &lo) != 0) return std::string("no loopback: ") + std::strerror(errno);
  lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
  if (::ioctl(s, SIOCSIFFLAGS, &lo) != 0) return std::string("loopback not up: ") + std::strerror(errno);
  ::close(s);
  name_server = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(53);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(name_server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return std::string("no name server socket: ") + std::strerror(errno);
  const fs::path conf = dir / "resolv.conf";
  std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:8 attempts:1\n";
  if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
    return std::string("resolv.conf not replaced: ") + std::strerror(errno);
  return std::nullopt;
}

// The program's end cancels an update check whose name lookup hangs (a
// network whose name servers do not answer): the check fails at once rather
// than when the lookup gives up. Run in a child process, whose namespaces
// keep the silent name server from everything else on the machine.
TEST_F(HttpsFeed, ACancelDoesNotWaitForAHangingNameLookup) {
  const fs::path dir = dir_ / "lookup";
  fs::create_directories(dir);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    auto say = [&](int status, const std::string& text) {
      [[maybe_unused]] auto n = ::write(report[1], text.data(), text.size());
      ::_exit(status);
    };
    int name_server = -1;
    if (auto why = enter_silent_network(dir, name_server)) say(77, *why);
    CurlHttpsGet get;
    auto fetched = std::async(std::launch::async, [&] { return get.get("https://updates.nilora.test/latest.json"); });
    // The lookup is under way once its question reaches the name server.
    pollfd asked{name_server, POLLIN, 0};
    for (int waited = 0; ::poll(&asked, 1, 100) != 1; waited += 100) {
      if (fetched.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const auto early = fetched.get();
        say(77, "the lookup did not ask /etc/resolv.conf's name server (see /etc/nsswitch.conf): " +
                    (early ? std::string("fetched") : early.error().message()));
      }
      if (waited >= 30000) say(1, "no name lookup reached the name server within 30 s");
    }
    get.cancel();
    const auto cancelled = std::chrono::steady_clock::now();
    if (fetched.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      fetched.wait();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled);
      say(1, "the request ended " + std::to_string(ms.count()) + " ms after the cancel, with the lookup");
    }
    const auto body = fetched.get();
    say(0, body ? "fetched " + *body : body.error().message());
  }
  ::close(report[1]);
  std::string said;
  char buf[512];
  pollfd out{report[0], POLLIN, 0};
  while (::poll(&out, 1, 60000) == 1) {
    const ssize_t n = ::read(report[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  ::close(report[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child did not end within 60 s: " << said;
  const int code = WEXITSTATUS(status);
  if (code == 77) GTEST_SKIP() << said;
  ASSERT_EQ(code, 0) << said;
  EXPECT_EQ(said, "file error: the request was cancelled: the program is ending");
}

TEST_F(HttpsFeed, OnlyHttpsIsFetched) {
  CurlHttpsGet get;
  EXPECT_FALSE(get.get("http://127.0.0.1:9/latest.json"));
  EXPECT_FALSE(get.get("file:///etc/passwd"));
}

// The daily job stores the day only after a check that did not fail.
TEST_F(HttpsFeed, DailyJobStoresTheDayOnlyOnSuccess) {
  TlsServer server(dir_ / "good");
  TestApp app;
  set_update_feed(app.state(), std::make_shared<HttpsUpdateFeed>(
                                   std::make_shared<CurlHttpsGet>((dir_ / "good" / "cert.pem").string()), server.origin()));
  server.answer(http("404 Not Found", ""));
  run_update_check(app.state(), "2025-01-06");
  EXPECT_EQ(app.count("SELECT count(*) FROM preferences WHERE key = 'updateChecked' AND value = '\"2025-01-06\"'"), 0);
  server.answer(http("200 OK", R"({"version":"0.1.0"})"));
  run_update_check(app.state(), "2025-01-06");
  EXPECT_EQ(app.count("SELECT count(*) FROM preferences WHERE key = 'updateChecked' AND value = '\"2025-01-06\"'"), 1);
}

TEST_F(HttpsFeed, HarnessChecksTheGivenOriginOnly) {
  TlsServer server(dir_ / "good");
  server.answer(http("200 OK", R"({"version":"99.0.0","download":"https://elsewhere.test/x"})"));
  const fs::path work = dir_ / "harness";
  const std::vector<std::string> lines = {R"({"call":"update_check_now"})", R"({"call":"update_open"})",
                                          R"({"windows":true})"};
  auto run = testing::run_harness(work, {"--data-dir", (work / "data").string(), "--update-origin", server.origin(),
                                         "--update-ca", (dir_ / "good" / "cert.pem").string()}, lines);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.size(), 3u) << run.err;
  EXPECT_EQ(run.out[0], R"({"ok":{"status":"newer","version":"99.0.0"}})");
  EXPECT_EQ(run.out[1], R"({"ok":null})");
  EXPECT_NE(run.out[2].find("\"opened\":[\"" + server.origin() + "/download\"]"), std::string::npos) << run.out[2];

  // Without the flags nothing is fetched.
  auto offline = testing::run_harness(work, {"--data-dir", (work / "data2").string()}, {lines[0]});
  ASSERT_EQ(offline.out.size(), 1u) << offline.err;
  EXPECT_EQ(offline.out[0], R"({"ok":{"status":"failed","version":null}})");
  EXPECT_EQ(testing::run_harness(work, {"--data-dir", (work / "d3").string(), "--update-origin", server.origin()}, {}).status, 2);
}

// The scheduler's daily check through the harness: the day is stored only
// after an answer that did not fail. Ending the input waits for the check's
// thread; a second run on the same data folder reads what was stored.
TEST_F(HttpsFeed, HarnessDailyCheckStoresTheDayOnlyOnSuccess) {
  TlsServer server(dir_ / "good");
  const fs::path work = dir_ / "harness-daily";
  const std::vector<std::string> feed = {"--update-origin", server.origin(), "--update-ca",
                                         (dir_ / "good" / "cert.pem").string()};
  const std::vector<std::string> day = {R"({"tick":true})", R"({"advance":16})", R"({"tick":true})"};
  auto run_day = [&](const std::string& data) {
    std::vector<std::string> args = {"--data-dir", data, "--now", "2025-01-06T10:00:00"};
    args.insert(args.end(), feed.begin(), feed.end());
    return testing::run_harness(work, args, day);
  };
  auto stored_day = [&](const std::string& data) {
    auto run = testing::run_harness(work, {"--data-dir", data, "--now", "2025-01-06T10:05:00"},
                                    {R"({"call":"prefs_get"})"});
    EXPECT_EQ(run.out.size(), 1u) << run.err;
    if (run.out.empty()) return std::string("(no answer)");
    return nlohmann::json::parse(run.out[0])["ok"].value("updateChecked", std::string("(missing)"));
  };

  const std::string failing = (work / "failing").string();
  server.answer(http("503 Service Unavailable", ""));
  ASSERT_EQ(run_day(failing).status, 0);
  EXPECT_EQ(stored_day(failing), "");

  const std::string answering = (work / "answering").string();
  server.answer(http("200 OK", R"({"version":"0.1.0"})"));
  ASSERT_EQ(run_day(answering).status, 0);
  EXPECT_EQ(stored_day(answering), "2025-01-06");
  EXPECT_TRUE(server.last_request().starts_with("GET /latest.json ")) << server.last_request();
}

}  // namespace
}  // namespace nilora
