// The Linux desktop probe against X servers and a session bus of the test's
// own: idle time and away from the X screen saver, from the X server's idle
// counter where the screen saver is missing, and from the desktop's idle
// monitor in a Wayland session, where the X server sees only X programs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "context/user_context.h"
#include "platform/linux/context_linux.h"

extern char** environ;

namespace nilora {
namespace {

// A program started with its standard output on a pipe, ended (SIGTERM) and
// reaped when it goes out of scope.
class Child {
 public:
  Child(const std::vector<std::string>& argv, bool pipe_out = true) {
    int fds[2] = {-1, -1};
    if (pipe_out && ::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipe_out) posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_out) {
      ::close(fds[1]);
      out_ = fds[0];
    }
  }
  ~Child() {
    if (out_ >= 0) ::close(out_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // The first line the program writes; none when it ends first.
  std::optional<std::string> line() {
    std::string text;
    char c = 0;
    while (out_ >= 0 && ::read(out_, &c, 1) == 1) {
      if (c == '\n') return text;
      text += c;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// An Xvfb on a display number it picks itself.
struct XServer {
  explicit XServer(std::vector<std::string> extra) : server(args(std::move(extra))) {
    if (auto number = server.line()) display = ":" + *number;
  }
  static std::vector<std::string> args(std::vector<std::string> extra) {
    std::vector<std::string> a{"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  Child server;
  std::string display;
};

// A session bus of its own.
struct SessionBus {
  SessionBus() {
    if (auto a = daemon.line()) address = *a;
  }
  Child daemon{{"dbus-daemon", "--session", "--nofork", "--print-address=1"}};
  std::string address;
};

// The stand-in idle monitor on that bus, answering what `set` last wrote.
struct IdleMonitor {
  explicit IdleMonitor(const std::filesystem::path& file) : file(file) {
    set(0);
    monitor.emplace(std::vector<std::string>{NILORA_IDLE_STANDIN, file.string()});
    ready = monitor->line() == "ready";
  }
  void set(uint64_t ms) const { std::ofstream(file, std::ios::trunc) << ms << "\n"; }
  std::filesystem::path file;
  std::optional<Child> monitor;
  bool ready = false;
};

// Waits (with a generous limit) until `done` holds for a fresh reading.
UserContext probe_until(ContextProbe& probe, const std::function<bool(const UserContext&)>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  UserContext ctx = probe.probe();
  while (!done(ctx) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ctx = probe.probe();
  }
  return ctx;
}

class LinuxContextProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("nilora-probe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // No login session of the machine's may answer for the test's.
    ::setenv("XDG_SESSION_ID", "niloraprobe0", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    ASSERT_FALSE(bus_.address.empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void use_display(const XServer& x) { ::setenv("DISPLAY", x.display.c_str(), 1); }
  static void in_wayland_session() { ::setenv("XDG_SESSION_TYPE", "wayland", 1); }

  std::filesystem::path dir_;
  SessionBus bus_;
};

TEST_F(LinuxContextProbeTest, TheXScreenSaverTellsIdleAndAway) {
  XServer x({});
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  use_display(x);
  auto probe = make_linux_context_probe();
  UserContext ctx = probe->probe();
  EXPECT_FALSE(ctx.unknown);
  EXPECT_FALSE(ctx.not_present);
  EXPECT_LT(ctx.idle_secs, 300u);

  Child activate({"xset", "-display", x.display, "s", "activate"}, false);
  ctx = probe_until(*probe, [](const UserContext& c) { return c.not_present; });
  EXPECT_TRUE(ctx.not_present);
  EXPECT_FALSE(ctx.unknown);
}

TEST_F(LinuxContextProbeTest, WithoutTheScreenSaverTheXServersIdleCounterCounts) {
  XServer x({"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  use_display(x);
  // The X server is the whole desktop here: it is asked before the bus.
  IdleMonitor monitor(dir_ / "idle");
  ASSERT_TRUE(monitor.ready);
  monitor.set(400'000);
  auto probe = make_linux_context_probe();
  const UserContext ctx = probe_until(*probe, [](const UserContext& c) { return c.idle_secs > kPausingIdleSecs; });
  EXPECT_GT(ctx.idle_secs, kPausingIdleSecs);
  EXPECT_LT(ctx.idle_secs, 300u);
  EXPECT_FALSE(ctx.unknown);
}

TEST_F(LinuxContextProbeTest, InAWaylandSessionTheDesktopsIdleMonitorTellsAwayAndBack) {
  XServer x({"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  use_display(x);
  in_wayland_session();
  IdleMonitor monitor(dir_ / "idle");
  ASSERT_TRUE(monitor.ready);
  monitor.set(400'000);
  auto probe = make_linux_context_probe();
  UserContext ctx = probe_until(*probe, [](const UserContext& c) { return c.idle_secs == 400; });
  EXPECT_EQ(ctx.idle_secs, 400u);
  EXPECT_FALSE(ctx.unknown);

  monitor.set(2'500);
  ctx = probe_until(*probe, [](const UserContext& c) { return c.idle_secs == 2; });
  EXPECT_EQ(ctx.idle_secs, 2u);
  EXPECT_FALSE(ctx.unknown);
}

TEST_F(LinuxContextProbeTest, AWaylandSessionWithNoIdleServiceCountsTheUserPresentAndPausing) {
  // Nobody answers on the bus, and XWayland's own counters would miss the
  // input sent to native programs.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"-extension", "MIT-SCREEN-SAVER"}, std::vector<std::string>{}}) {
    XServer x(extra);
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    use_display(x);
    in_wayland_session();
    auto probe = make_linux_context_probe();
    for (int i = 0; i < 3; ++i) {
      const UserContext ctx = probe->probe();
      EXPECT_EQ(ctx.idle_secs, kPausingIdleSecs);
      EXPECT_FALSE(ctx.unknown);
      EXPECT_FALSE(ctx.not_present);
    }
  }
}

}  // namespace
}  // namespace nilora
