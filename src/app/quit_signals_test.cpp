// A second quit signal while the way out is stuck ends the process at once,
// by that signal, after storing what is held when that can still be done.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

// The probe with its standard output on a pipe.
class Probe {
 public:
  explicit Probe(const char* arg) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(NILORA_QUIT_PROBE, NILORA_QUIT_PROBE, arg, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~Probe() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // Waits until the output holds `line`; false when the output ends first
  // or nothing comes for a minute (a hung probe).
  bool wait_for(const std::string& line) {
    while (seen_.find(line + "\n") == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 60'000) != 1) return false;
      char buf[256];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // The wait status once the process has ended; a minute at most.
  std::optional<int> ended() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        return status;
      }
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 10) == 1) {
        char buf[256];
        if (const ssize_t n = ::read(out_, buf, sizeof buf); n > 0) seen_.append(buf, static_cast<size_t>(n));
      }
    }
    return std::nullopt;
  }
  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string seen_;
};

TEST(QuitSignals, ASecondSignalDuringAStuckWayOutEndsTheProcess) {
  struct Case {
    const char* arg;
    int sig;
    bool stored;
  } cases[] = {
      {"", SIGTERM, true},
      {"", SIGINT, true},
      // The store itself is stuck: the process still ends, after a moment.
      {"stuck-store", SIGTERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arg) + " signal " + std::to_string(c.sig));
    Probe probe(c.arg);
    ASSERT_TRUE(probe.wait_for("ready")) << probe.seen();
    probe.signal(c.sig);
    ASSERT_TRUE(probe.wait_for("the way out is stuck")) << probe.seen();
    probe.signal(c.sig);
    const auto status = probe.ended();
    ASSERT_TRUE(status) << "still running after the second signal: " << probe.seen();
    ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
    EXPECT_EQ(WTERMSIG(*status), c.sig);
    EXPECT_EQ(probe.seen().find("stored what is held") != std::string::npos, c.stored) << probe.seen();
  }
}

}  // namespace
