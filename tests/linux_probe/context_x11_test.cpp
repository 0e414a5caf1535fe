// The Linux desktop probe against X servers and a session bus of the test's
// own: idle time and away from the X screen saver, from the X server's idle
// counter where the screen saver is missing, and from the desktop's idle
// monitor or the compositor's idle notices in a Wayland session, where the X
// server sees only X programs; and the user's return after an absence, told
// at the first input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "context/user_context.h"
#include "platform/linux/context_linux.h"
#include "platform/linux/desktop_idle.h"

// Last: Xlib defines None, Bool and Status as macros, which would rename
// what the test framework declares.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace nilora {
namespace {

// A program started with its standard output on a pipe, ended (SIGTERM) and
// reaped when it goes out of scope.
class Child {
 public:
  Child(const std::vector<std::string>& argv, bool pipe_out = true, bool pipe_in = false) {
    int fds[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (pipe_out && ::pipe2(fds, O_CLOEXEC) != 0) return;
    if (pipe_in && ::pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipe_out) posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (pipe_in) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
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
    if (pipe_in) {
      ::close(in[0]);
      in_ = in[1];
    }
  }
  ~Child() {
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the program to end; answers whether it ended with status 0.
  bool finished() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return false;
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // One line to the program's standard input.
  void say(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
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
  int in_ = -1;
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

// Waits (with a generous limit) until `done` holds.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The scheduler's side of the return wake: counts the wakes.
struct Wakes {
  explicit Wakes(ContextProbe& p) : probe(p) {
    probe.set_return_wake([this] { count.fetch_add(1); });
  }
  ~Wakes() { probe.set_return_wake({}); }
  ContextProbe& probe;
  std::atomic<int> count{0};
};

// Input as the user makes it, through the X server's test extension (on DISPLAY).
void move_pointer() { EXPECT_TRUE(Child({"xdotool", "mousemove_relative", "--", "7", "7"}, false).finished()); }

// A stand-in compositor with idle notices, on a runtime folder of its own.
struct Compositor {
  Compositor(const std::filesystem::path& runtime, bool kde) {
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::vector<std::string> argv{NILORA_WAYLAND_IDLE_STANDIN};
    if (kde) argv.push_back("--kde");
    server.emplace(argv, true, true);
    if (auto name = server->line()) socket = *name;
  }
  std::optional<Child> server;
  std::string socket;
};

class LinuxContextProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("nilora-probe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // No login session of the machine's may answer for the test's.
    ::setenv("XDG_SESSION_ID", "niloraprobe0", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ASSERT_FALSE(bus_.address.empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address.c_str(), 1);
  }
  void TearDown() override {
    if (runtime_.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }

  static void use_display(const XServer& x) { ::setenv("DISPLAY", x.display.c_str(), 1); }
  static void in_wayland_session() { ::setenv("XDG_SESSION_TYPE", "wayland", 1); }

  std::filesystem::path dir_;
  std::string runtime_;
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

// What a window manager publishes, written by the test itself on a bare X
// server: the active window, the managed windows, the desktops and states.
struct DesktopHints {
  explicit DesktopHints(const std::string& display) : dpy(XOpenDisplay(display.c_str())) {
    if (!dpy) return;
    root = DefaultRootWindow(dpy);
    film = XCreateSimpleWindow(dpy, root, 0, 0, 640, 480, 0, 0, 0);
    editor = XCreateSimpleWindow(dpy, root, 0, 0, 300, 200, 0, 0, 0);
  }
  ~DesktopHints() {
    if (dpy) XCloseDisplay(dpy);
  }
  DesktopHints(const DesktopHints&) = delete;
  DesktopHints& operator=(const DesktopHints&) = delete;

  Atom atom(const char* name) const { return XInternAtom(dpy, name, False); }
  void set(Window w, const char* property, Atom type, std::vector<unsigned long> items) const {
    XChangeProperty(dpy, w, atom(property), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
  }

  Display* dpy;
  Window root = 0, film = 0, editor = 0;
};

TEST_F(LinuxContextProbeTest, TheUserIsInAFullScreenProgramWhenTheActiveWindowOrWithNoneActiveAShownWindowIsFullScreen) {
  XServer x({});
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  use_display(x);
  DesktopHints hints(x.display);
  ASSERT_NE(hints.dpy, nullptr);
  constexpr unsigned long kEvery = 0xFFFFFFFFul;
  const Window gone = XCreateSimpleWindow(hints.dpy, hints.root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(hints.dpy, gone);
  const struct {
    const char* what;
    Window active;
    std::vector<const char*> film_states;
    std::optional<unsigned long> film_desktop;
    std::vector<Window> clients;
    bool busy;
  } cases[] = {
      {"the active window full screen", hints.film, {"_NET_WM_STATE_FULLSCREEN"}, 0, {hints.film}, true},
      {"the active window in a window beside a full-screen one", hints.editor, {"_NET_WM_STATE_FULLSCREEN"}, 0,
       {hints.film, hints.editor}, false},
      // A window manager names none for a moment as it takes a window into full screen.
      {"none active, a full-screen window on this desktop", None, {"_NET_WM_STATE_FULLSCREEN"}, 0,
       {hints.editor, hints.film}, true},
      {"none active, a full-screen window on every desktop", None, {"_NET_WM_STATE_FULLSCREEN"}, kEvery, {hints.film},
       true},
      {"none active, a full-screen window where no desktops are kept", None, {"_NET_WM_STATE_FULLSCREEN"},
       std::nullopt, {hints.film}, true},
      {"none active, the full-screen window on another desktop", None, {"_NET_WM_STATE_FULLSCREEN"}, 1, {hints.film},
       false},
      {"none active, the full-screen window minimized", None, {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN"}, 0,
       {hints.film}, false},
      {"none active, no window full screen", None, {"_NET_WM_STATE_ABOVE"}, 0, {hints.film, hints.editor}, false},
      {"none active, a window that is gone listed first", None, {"_NET_WM_STATE_FULLSCREEN"}, 0, {gone, hints.film},
       true},
      {"a window that is gone named active", gone, {"_NET_WM_STATE_FULLSCREEN"}, 0, {hints.film}, false},
  };
  auto probe = make_linux_context_probe();
  for (const auto& c : cases) {
    std::vector<unsigned long> states;
    for (const char* s : c.film_states) states.push_back(hints.atom(s));
    hints.set(hints.film, "_NET_WM_STATE", XA_ATOM, states);
    if (c.film_desktop)
      hints.set(hints.film, "_NET_WM_DESKTOP", XA_CARDINAL, {*c.film_desktop});
    else
      XDeleteProperty(hints.dpy, hints.film, hints.atom("_NET_WM_DESKTOP"));
    hints.set(hints.editor, "_NET_WM_DESKTOP", XA_CARDINAL, {0});
    hints.set(hints.root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, {0});
    hints.set(hints.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, {c.active});
    hints.set(hints.root, "_NET_CLIENT_LIST", XA_WINDOW, {c.clients.begin(), c.clients.end()});
    XSync(hints.dpy, False);
    const UserContext ctx = probe->probe();
    EXPECT_EQ(ctx.busy, c.busy) << c.what;
    EXPECT_FALSE(ctx.unknown) << c.what;
    // What a sound's gate asks reads full screen the same way.
    const UserContext sound = probe->probe_busy_or_quiet();
    EXPECT_EQ(sound.busy, c.busy) << c.what;
    EXPECT_FALSE(sound.unknown) << c.what;
  }
}

// The session's state takes a loginctl process; a sound's gate, which asks
// on every click, never waits on one.
TEST_F(LinuxContextProbeTest, ASoundsGateReadsFullScreenWithoutAskingTheSessionsState) {
  XServer x({});
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  use_display(x);
  const auto bin = dir_ / "bin";
  const auto asked = dir_ / "loginctl-asked";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "loginctl") << "#!/bin/sh\necho asked >> '" << asked.string()
                                  << "'\nprintf 'LockedHint=yes\\nActive=yes\\nRemote=no\\nIdleHint=no\\nType=x11\\n'\n";
  std::filesystem::permissions(bin / "loginctl", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  auto probe = make_linux_context_probe();
  const UserContext sound = probe->probe_busy_or_quiet();
  const bool asked_for_sound = std::filesystem::exists(asked);
  // The whole probe does ask, and hears the locked session.
  const UserContext whole = probe->probe();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(asked_for_sound);
  EXPECT_FALSE(sound.unknown);
  EXPECT_FALSE(sound.not_present);
  EXPECT_TRUE(std::filesystem::exists(asked));
  EXPECT_TRUE(whole.not_present);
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

namespace nilora {
namespace {

TEST_F(LinuxContextProbeTest, OnX11TheFirstInputAfterAnAbsenceWakesTheScheduler) {
  // The X server's idle time, from its screen saver and from its SYNC counter alone.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"-extension", "MIT-SCREEN-SAVER"}}) {
    XServer x(extra);
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    use_display(x);
    auto probe = make_linux_context_probe();
    Wakes wakes(*probe);
    probe_until(*probe, [](const UserContext& c) { return c.idle_secs >= 1; });
    probe->watch_for_return();
    probe->watch_for_return();  // still the one watch
    EXPECT_EQ(wakes.count.load(), 0);
    move_pointer();
    EXPECT_TRUE(wait_until([&] { return wakes.count.load() > 0; }));
    EXPECT_LT(probe->probe().idle_secs, 1u);
    EXPECT_EQ(wakes.count.load(), 1);
  }
}

TEST_F(LinuxContextProbeTest, InAWaylandSessionTheIdleMonitorsUserActiveWatchWakesTheScheduler) {
  XServer x({"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  use_display(x);
  in_wayland_session();
  IdleMonitor monitor(dir_ / "idle");
  ASSERT_TRUE(monitor.ready);
  monitor.set(400'000);
  auto probe = make_linux_context_probe();
  Wakes wakes(*probe);
  probe_until(*probe, [](const UserContext& c) { return c.idle_secs == 400; });
  probe->watch_for_return();
  monitor.set(1'000);
  EXPECT_TRUE(wait_until([&] { return wakes.count.load() > 0; }));
  // The wake comes with the fresh idle time.
  EXPECT_EQ(probe->probe().idle_secs, 1u);
}

TEST_F(LinuxContextProbeTest, InAWaylandSessionTheCompositorsIdleNoticesTellAwayAndBack) {
  for (const bool kde : {false, true}) {
    SCOPED_TRACE(kde ? "org_kde_kwin_idle" : "ext_idle_notifier_v1");
    XServer x({"-extension", "MIT-SCREEN-SAVER"});
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    use_display(x);
    in_wayland_session();
    Compositor compositor(dir_ / (kde ? "run-kde" : "run-ext"), kde);
    ASSERT_FALSE(compositor.socket.empty()) << "the stand-in compositor did not start";
    ::setenv("WAYLAND_DISPLAY", compositor.socket.c_str(), 1);
    auto probe = make_linux_context_probe();
    Wakes wakes(*probe);
    // The user at the keys: 0 s, where nobody telling would read as 3 s.
    UserContext ctx = probe_until(*probe, [](const UserContext& c) { return c.idle_secs == 0; });
    EXPECT_EQ(ctx.idle_secs, 0u);
    compositor.server->say("idle 400000");
    ctx = probe_until(*probe, [](const UserContext& c) { return c.idle_secs >= 300; });
    EXPECT_GE(ctx.idle_secs, 300u);
    EXPECT_FALSE(ctx.unknown);
    probe->watch_for_return();
    EXPECT_EQ(wakes.count.load(), 0);
    compositor.server->say("idle 0");
    EXPECT_TRUE(wait_until([&] { return wakes.count.load() > 0; }));
    EXPECT_EQ(probe->probe().idle_secs, 0u);
    ::unsetenv("WAYLAND_DISPLAY");
  }
}

// A socket that takes connections and never says a word: a session bus that hangs.
struct SilentBus {
  explicit SilentBus(const std::filesystem::path& path) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0)
      address = "unix:path=" + path.string();
  }
  ~SilentBus() {
    for (int c : taken) ::close(c);
    ::close(fd);
  }
  // Waits for the next connection and keeps it open, unanswered.
  bool take() {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60'000) != 1) return false;
    const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    taken.push_back(c);
    return true;
  }
  int fd = -1;
  std::string address;
  std::vector<int> taken;
};

TEST_F(LinuxContextProbeTest, ASessionBusThatNeverAnswersHoldsNeitherTheReadingNorTheEnd) {
  SilentBus bus(dir_ / "silent-bus");
  ASSERT_FALSE(bus.address.empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
  auto idle = std::make_unique<DesktopIdle>();
  ASSERT_TRUE(bus.take());
  // The connection's limit ends the round: nobody answered.
  EXPECT_TRUE(wait_until([&] { return idle->latest().asked; }));
  EXPECT_FALSE(idle->latest().idle_secs);
  // The next attempt, in flight when the reader goes, is cut short.
  ASSERT_TRUE(bus.take());
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread([idle = std::move(idle), ended]() mutable {
    idle.reset();
    ended->store(true);
  }).detach();
  EXPECT_TRUE(wait_until([&] { return ended->load(); }, std::chrono::seconds(2)));
}

// The program asks the bus this way at start, before the toolkit connects to
// it without a limit.
TEST_F(LinuxContextProbeTest, AskingTheSessionBusTellsAnAnswerFromARefusalAndFromSilence) {
  SilentBus silent(dir_ / "silent-bus");
  ASSERT_FALSE(silent.address.empty());
  const std::string nothing = "unix:path=" + (dir_ / "no-bus").string();
  const std::filesystem::path runtime = dir_ / "runtime";
  std::filesystem::create_directories(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // An answer and a refusal are told as soon as they come, whatever the
  // limit: theirs is long, as a loaded machine (or a sanitizer's build) can
  // take its time to connect. Silence lasts any limit.
  struct Case {
    const char* name;
    std::optional<std::string> address;
    std::chrono::milliseconds limit;
    SessionBusAnswer answer;
  } cases[] = {
      {"a running bus", bus_.address, std::chrono::seconds(30), SessionBusAnswer::answers},
      {"nothing listening", nothing, std::chrono::seconds(30), SessionBusAnswer::refuses},
      {"a bus that never answers", silent.address, std::chrono::milliseconds(500), SessionBusAnswer::silent},
      {"no bus named", std::nullopt, std::chrono::seconds(30), SessionBusAnswer::unknown},
  };
  for (const auto& c : cases) {
    if (c.address)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", c.address->c_str(), 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(ask_session_bus(c.limit), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace nilora
