#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <optional>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/linux_signals.h"
#include "platform/linux/context_linux.h"
#include "platform/linux/return_wake.h"
#include "platform/linux/session_idle.h"
#include "platform/linux/wayland_session.h"

extern char** environ;

namespace nilora {

namespace {

// Xlib reports protocol errors (a window that vanished between two requests)
// through one process-wide handler whose default ends the process. Errors on
// our own connection are only counted; everyone else's go to whoever
// installed a handler before us.
std::atomic<Display*> g_probe_display{nullptr};
std::atomic<Display*> g_watch_display{nullptr};  // the return watch's own
std::atomic<int> g_probe_errors{0};
XErrorHandler g_previous_handler = nullptr;

int probe_error_handler(Display* dpy, XErrorEvent* ev) {
  if (dpy == g_probe_display.load()) {
    g_probe_errors.fetch_add(1);
    return 0;
  }
  if (dpy == g_watch_display.load()) return 0;  // an alarm that went meanwhile
  return g_previous_handler ? g_previous_handler(dpy, ev) : 0;
}

// A server that goes away (every logout) would end the process from whichever
// thread probes next, a command's worker or the scheduler among them: Xlib's
// default I/O error handler, process-wide like the one above, calls exit()
// before a connection's own exit handler is asked. That thread is one the
// program's shutdown waits for, so the shutdown could not finish. The program
// ends on its own way out when the toolkit sees the loss; the probe's
// connection only stops answering.
XIOErrorHandler g_previous_io_handler = nullptr;

int probe_io_error_handler(Display* dpy) {
  if (dpy == g_probe_display.load() || dpy == g_watch_display.load()) return 0;  // on to probe_server_lost
  return g_previous_io_handler ? g_previous_io_handler(dpy) : 0;
}

void probe_server_lost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

// Runs a program (no shell) and answers its standard output, or none when it
// cannot start, fails, or takes longer than the timeout.
std::optional<std::string> run_capture(const std::vector<std::string>& argv, int timeout_ms) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  bool timed_out = false;
  char buf[512];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > 64 * 1024) break;
  }
  ::close(fds[0]);
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::string session_name() {
  const char* id = std::getenv("XDG_SESSION_ID");
  if (!id || !*id) return "auto";
  for (const char* c = id; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return "auto";
  return id;
}

// The SYNC extension's IDLETIME system counter: milliseconds since the
// server's last input event. None without the extension.
XSyncCounter idle_time_counter(Display* dpy, int* event_base_out) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(dpy, &event_base, &error_base) || !XSyncInitialize(dpy, &major, &minor)) return None;
  if (event_base_out) *event_base_out = event_base;
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(dpy, &count);
  if (!counters) return None;
  XSyncCounter found = None;
  for (int i = 0; i < count; ++i)
    if (counters[i].name && std::string_view(counters[i].name) == "IDLETIME") found = counters[i].counter;
  XSyncFreeSystemCounterList(counters);
  return found;
}

// The X server's word that input came: an alarm on its IDLETIME counter that
// goes off as soon as the idle time falls below what the last probe read.
// On a connection and a thread of its own, which sleeps in poll() until then:
// no polling while the user is away.
class XReturnWatch {
 public:
  XReturnWatch() {
    event_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (event_fd_ < 0) return;
    try {
      thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "x return watch");
        run();
      });
    } catch (const std::system_error&) {
    }
  }
  ~XReturnWatch() {
    stop_.store(true);
    signal();
    if (thread_.joinable()) thread_.join();
    if (event_fd_ >= 0) ::close(event_fd_);
  }
  XReturnWatch(const XReturnWatch&) = delete;
  XReturnWatch& operator=(const XReturnWatch&) = delete;

  void set_return_wake(std::function<void()> wake) { return_.set(std::move(wake)); }

  // At the first input after a reading of `idle_ms`.
  void watch_for_return(uint64_t idle_ms) {
    if (return_.arm()) return;  // an alarm is set already
    {
      std::lock_guard lock(mutex_);
      pending_ = idle_ms;
    }
    signal();
  }

 private:
  void signal() {
    const uint64_t one = 1;
    if (event_fd_ >= 0) (void)!::write(event_fd_, &one, sizeof one);
  }

  void run() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    std::atomic<bool> lost{false};
    XSetIOErrorExitHandler(dpy, probe_server_lost, &lost);
    g_watch_display.store(dpy);
    int event_base = 0;
    const XSyncCounter counter = idle_time_counter(dpy, &event_base);
    XSyncAlarm alarm = None;
    auto drop_alarm = [&] {
      if (alarm != None) XSyncDestroyAlarm(dpy, alarm);
      alarm = None;
    };
    while (!stop_.load() && !lost.load() && counter != None) {
      while (!lost.load() && XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != event_base + XSyncAlarmNotify) continue;
        if (reinterpret_cast<XSyncAlarmNotifyEvent*>(&event)->alarm != alarm || alarm == None) continue;
        drop_alarm();
        XFlush(dpy);
        return_.fire();
      }
      if (lost.load()) break;
      pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {event_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      if (!(fds[1].revents & POLLIN)) continue;
      uint64_t count = 0;
      (void)!::read(event_fd_, &count, sizeof count);
      std::optional<uint64_t> idle_ms;
      {
        std::lock_guard lock(mutex_);
        idle_ms = std::exchange(pending_, std::nullopt);
      }
      if (!idle_ms || stop_.load()) continue;
      // Below the reading: input since. At least 1 ms, so that a reading of
      // 0 still waits for the next input.
      XSyncValue below;
      XSyncIntToValue(&below, static_cast<int>(std::clamp<uint64_t>(*idle_ms, 1, INT32_MAX)));
      drop_alarm();
      XSyncAlarmAttributes attributes{};
      attributes.trigger.counter = counter;
      attributes.trigger.value_type = XSyncAbsolute;
      attributes.trigger.wait_value = below;
      attributes.trigger.test_type = XSyncNegativeComparison;
      XSyncIntToValue(&attributes.delta, 0);
      attributes.events = True;
      alarm = XSyncCreateAlarm(dpy, XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta | XSyncCAEvents,
                               &attributes);
      XFlush(dpy);
    }
    g_watch_display.store(nullptr);
    XCloseDisplay(dpy);
  }

  ReturnWake return_;
  std::mutex mutex_;
  std::optional<uint64_t> pending_;
  int event_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class LinuxContextProbe final : public ContextProbe {
 public:
  LinuxContextProbe() : wayland_(in_wayland_session()), session_(session_name()) {}
  ~LinuxContextProbe() override {
    std::lock_guard lock(mutex_);
    x_watch_.reset();
    session_idle_.reset();
    if (display_) {
      g_probe_display.store(nullptr);
      XCloseDisplay(display_);
    }
  }

  UserContext probe() override {
    std::lock_guard lock(mutex_);
    UserContext ctx;
    if (!connect() || lost_.load()) {
      ctx.unknown = true;  // no idle time can be read at all
    } else {
      read_idle(ctx);
      ctx.busy = active_window_fullscreen();
    }
    if (const auto& s = session_properties()) {
      if (s->locked || !s->active || s->idle) ctx.not_present = true;
      ctx.remote_session = s->remote;
    }
    std::ifstream profile("/sys/firmware/acpi/platform_profile");
    if (profile) {
      std::string text;
      std::getline(profile, text);
      ctx.battery_saver = is_low_power_profile(text);
    }
    return ctx;
  }

  // Without the session's state, which takes a loginctl process whenever
  // the last answer is a few seconds old: a sound that waited on it would
  // be heard that much later (milliseconds, or hundreds where logind is slow).
  UserContext probe_busy_or_quiet() override {
    std::lock_guard lock(mutex_);
    UserContext ctx;
    if (!connect() || lost_.load())
      ctx.unknown = true;
    else
      ctx.busy = active_window_fullscreen();
    return ctx;
  }

  void set_return_wake(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = wake;
    if (x_watch_) x_watch_->set_return_wake(wake);
    if (session_idle_) session_idle_->set_return_wake(std::move(wake));
  }

  void watch_for_return() override {
    std::lock_guard lock(mutex_);
    if (x_idle_ms_ && idle_counter_ != None) {
      if (!x_watch_) {
        x_watch_ = std::make_unique<XReturnWatch>();
        x_watch_->set_return_wake(wake_);
      }
      x_watch_->watch_for_return(*x_idle_ms_);
    } else if (session_idle_) {
      session_idle_->watch_for_return();
    }
  }

  CallScan scan_in_call() override {
    CallScan scan;
    scan.in_call = any_capture_running("/proc/asound") ||
                   (any_video_device("/dev") && any_process_holds_video("/proc"));
    return scan;
  }

 private:
  bool connect() {
    if (display_) return true;
    if (tried_) return false;
    tried_ = true;
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    XSetIOErrorExitHandler(display_, probe_server_lost, &lost_);
    g_probe_display.store(display_);
    // Installed once per process: a second probe must not chain to itself.
    static std::once_flag installed;
    std::call_once(installed, [] {
      g_previous_handler = XSetErrorHandler(probe_error_handler);
      g_previous_io_handler = XSetIOErrorHandler(probe_io_error_handler);
    });
    int event_base = 0, error_base = 0;
    has_saver_ = XScreenSaverQueryExtension(display_, &event_base, &error_base) != 0;
    idle_counter_ = find_idle_counter();
    net_active_window_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    net_wm_state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    net_wm_state_fullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    net_wm_state_hidden_ = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    net_client_list_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    net_current_desktop_ = XInternAtom(display_, "_NET_CURRENT_DESKTOP", False);
    net_wm_desktop_ = XInternAtom(display_, "_NET_WM_DESKTOP", False);
    return true;
  }

  // The idle time from whoever sees all of the user's input: the X server
  // where it is the whole desktop (its screen-saver extension, else its SYNC
  // idle counter), else the session (session_idle.h). Where nobody can tell,
  // the desktop lacks the facility: the user counts as present and pausing,
  // which holds no prompt and never takes the user for away.
  void read_idle(UserContext& ctx) {
    x_idle_ms_.reset();
    if (!wayland_) {
      if (has_saver_) {
        read_idle_and_saver(ctx);
        return;
      }
      if (auto ms = read_idle_counter()) {
        x_idle_ms_ = *ms;
        ctx.idle_secs = *ms / 1000;
        return;
      }
    }
    if (!session_idle_) {
      session_idle_ = std::make_unique<SessionIdle>();
      session_idle_->set_return_wake(wake_);
    }
    const SessionIdle::Reading reading = session_idle_->latest();
    if (reading.idle_secs) {
      ctx.idle_secs = *reading.idle_secs;
      return;
    }
    ctx.idle_secs = kPausingIdleSecs;
    if (reading.asked && !told_no_idle_) {
      told_no_idle_ = true;
      std::fprintf(stderr,
                   "user presence: this desktop tells no idle time (%s, and no idle monitor on the session "
                   "bus); you count as present, so check-ins still come, and Nilo does not fall asleep when "
                   "you are away\n",
                   wayland_ ? "a Wayland session whose compositor sends no idle notices"
                            : "no X screen-saver extension");
    }
  }

  void read_idle_and_saver(UserContext& ctx) {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) {
      ctx.unknown = true;
      return;
    }
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info) != 0) {
      x_idle_ms_ = info->idle;
      ctx.idle_secs = info->idle / 1000;
      if (info->state == ScreenSaverOn) ctx.not_present = true;
    } else {
      ctx.unknown = true;
    }
    XFree(info);
  }

  XSyncCounter find_idle_counter() { return idle_time_counter(display_, nullptr); }

  std::optional<uint64_t> read_idle_counter() {
    if (idle_counter_ == None) return std::nullopt;
    XSyncValue value;
    if (!XSyncQueryCounter(display_, idle_counter_, &value)) return std::nullopt;
    const int64_t ms = (int64_t{XSyncValueHigh32(value)} << 32) | XSyncValueLow32(value);
    if (ms < 0) return std::nullopt;
    return static_cast<uint64_t>(ms);
  }

  // A window manager without these hints has no full-screen notion we can
  // see: that counts as not full screen.
  bool active_window_fullscreen() {
    const Window root = DefaultRootWindow(display_);
    const std::vector<unsigned long> active = read_longs(root, net_active_window_, XA_WINDOW, 1);
    if (!active.empty() && active[0] != None) {
      g_probe_errors.store(0);
      const bool fullscreen = has_state(active[0], net_wm_state_fullscreen_);
      XSync(display_, False);  // collect a BadWindow for a window that closed meanwhile
      return g_probe_errors.load() == 0 && fullscreen;
    }
    // No window is active: a window manager names none for a moment while it
    // takes a window into or out of full screen (metacity), and when the
    // user turns to the bare desk. A full-screen window still showing on the
    // current desktop is what the user looks at; read as "not full screen",
    // the moment would bring Nilo and the notes back over the film.
    const std::vector<unsigned long> current = read_longs(root, net_current_desktop_, XA_CARDINAL, 1);
    for (const unsigned long window : read_longs(root, net_client_list_, XA_WINDOW, 4096)) {
      g_probe_errors.store(0);
      const bool fullscreen = has_state(window, net_wm_state_fullscreen_) && !has_state(window, net_wm_state_hidden_);
      const std::vector<unsigned long> desktop = read_longs(window, net_wm_desktop_, XA_CARDINAL, 1);
      XSync(display_, False);
      if (g_probe_errors.load() != 0 || !fullscreen) continue;  // gone meanwhile, or not full screen
      // On every desktop, on the current one, or where the window manager keeps no desktops.
      if (desktop.empty() || current.empty() || desktop[0] == 0xFFFFFFFFul || desktop[0] == current[0]) return true;
    }
    return false;
  }

  // A property of 32-bit items, at most `most` of them; none where it is
  // missing, of another type or the window is gone.
  std::vector<unsigned long> read_longs(Window window, Atom property, Atom kind, long most) {
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, most, False, kind, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      // Xlib hands 32-bit items over as longs, sign-extended: "every
      // desktop" (0xFFFFFFFF) would read as -1.
      if (type == kind && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) out.push_back(items[i] & 0xFFFFFFFFul);
      }
      XFree(data);
    }
    return out;
  }

  bool has_state(Window window, Atom state) {
    const std::vector<unsigned long> states = read_longs(window, net_wm_state_, XA_ATOM, 64);
    return std::find(states.begin(), states.end(), state) != states.end();
  }

  using SessionProperties = std::optional<SessionState>;

  // loginctl starts a process (a few hundred ms where logind is slow or
  // missing), and a sound's gate probes on every click; the lock and
  // remote state change far more slowly than that, so one answer serves
  // for a few seconds. Called with mutex_ held.
  const SessionProperties& session_properties() {
    const auto now = std::chrono::steady_clock::now();
    if (!session_read_at_ || now - *session_read_at_ >= std::chrono::seconds(3)) {
      session_cache_ = {};
      if (auto text = run_capture({"loginctl", "show-session", session_, "-p", "LockedHint", "-p", "Active", "-p",
                                   "Remote", "-p", "IdleHint", "-p", "Type"},
                                  1000))
        session_cache_ = parse_session_properties(*text);
      session_read_at_ = now;
    }
    return session_cache_;
  }

  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> session_read_at_;
  SessionProperties session_cache_{};
  Display* display_ = nullptr;
  std::atomic<bool> lost_{false};  // the server went away; set by Xlib on the probing thread
  bool tried_ = false;
  bool has_saver_ = false;
  XSyncCounter idle_counter_ = None;
  const bool wayland_;
  std::unique_ptr<SessionIdle> session_idle_;  // asked only where the X server cannot tell
  bool told_no_idle_ = false;
  // The idle time the X server gave at the last probe; none when it came from elsewhere.
  std::optional<uint64_t> x_idle_ms_;
  std::function<void()> wake_;
  std::unique_ptr<XReturnWatch> x_watch_;  // made at the first absence the X server tells
  Atom net_active_window_ = 0;
  Atom net_wm_state_ = 0;
  Atom net_wm_state_fullscreen_ = 0;
  Atom net_wm_state_hidden_ = 0;
  Atom net_client_list_ = 0;
  Atom net_current_desktop_ = 0;
  Atom net_wm_desktop_ = 0;
  std::string session_;
};

}  // namespace

std::unique_ptr<ContextProbe> make_linux_context_probe() { return std::make_unique<LinuxContextProbe>(); }

}  // namespace nilora
