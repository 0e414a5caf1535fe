/*
 * Keeps a Wayland connection on a thread of its own and turns the compositor's idle and resumed
 * events into an idle time. The thread binds the globals, asks for two notices with a timeout
 * each, then sleeps until the socket or the stop descriptor wakes it. Its event handlers note
 * under the mutex when a notice went idle, and latest() works out the time from that. A resumed
 * event also raises a counter, by which watch_for_return() learns of input that came before it
 * armed the wake.
 */
#include "platform/linux/wayland_idle.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/linux/wayland_idle_protocol.h"

namespace nilora {

// One idle-time notice the compositor keeps for us.
struct WaylandIdle::Notice {
  WaylandIdle* self = nullptr;
  int index = 0;
  wl_proxy* proxy = nullptr;
  // Which protocol made the proxy, and so which request lets go of it at the end.
  bool kde = false;
};

namespace {

struct Globals {
  wl_proxy* seat = nullptr;
  wl_proxy* notifier = nullptr;  // ext_idle_notifier_v1
  wl_proxy* kde = nullptr;       // org_kde_kwin_idle
  bool synced = false;           // every global of the first round is known
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  const std::string_view i(interface);
  auto bind = [&](const wl_interface* what) {
    return static_cast<wl_proxy*>(wl_registry_bind(registry, name, what, 1));
  };
  // The first global of a kind wins: a second seat is ignored, and the notices follow the first
  // one announced.
  if (i == wl_seat_interface.name && !g->seat)
    g->seat = bind(&wl_seat_interface);
  else if (i == wayland_idle::notifier_interface.name && !g->notifier)
    g->notifier = bind(&wayland_idle::notifier_interface);
  else if (i == wayland_idle::kde_idle_interface.name && !g->kde)
    g->kde = bind(&wayland_idle::kde_idle_interface);
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_synced(void* data, wl_callback* callback, uint32_t) {
  static_cast<Globals*>(data)->synced = true;
  wl_callback_destroy(callback);
}

const wl_callback_listener sync_listener = {on_synced};

using NoticeEvent = void (*)(void*, wl_proxy*);

}  // namespace

WaylandIdle::WaylandIdle(uint32_t short_ms, uint32_t away_ms) : timeouts_{short_ms, away_ms} {
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd_ >= 0) {
    try {
      thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "wayland idle");
        run();
      });
      return;
    } catch (const std::system_error&) {
    }
  }
  known_ = true;  // no thread: nobody will tell
}

WaylandIdle::~WaylandIdle() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!::write(stop_fd_, &one, sizeof one);
    // The descriptor stays open until the join, as the thread polls it until it leaves its loop.
    thread_.join();
  }
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

WaylandIdleReading WaylandIdle::latest() const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  WaylandIdleReading r{.known = known_, .offered = offered_, .idle_secs = std::nullopt, .resumes = resumes_.load()};
  if (!offered_) return r;
  uint64_t ms = 0;
  for (int i = 0; i < 2; ++i) {
    if (!idle_since_[i]) continue;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *idle_since_[i]).count();
    // A notice comes once its timeout has passed, so that is added: 1000 ms plus 4200 ms since the
    // event reads as 5 seconds. The span can be negative, as `now` is taken before the lock and an
    // event may be noted in between.
    ms = std::max<uint64_t>(ms, timeouts_[i] + static_cast<uint64_t>(std::max<int64_t>(since, 0)));
  }
  r.idle_secs = ms / 1000;
  return r;
}

// The wake runs with ReturnWake's mutex held, so it must not call this or watch_for_return().
void WaylandIdle::set_return_wake(std::function<void()> wake) { return_.set(std::move(wake)); }

void WaylandIdle::watch_for_return(uint64_t resumes_seen) {
  // Arming comes before the comparison: input between the two then finds the wake armed, while in
  // the other order it could be missed.
  return_.arm();
  if (resumes_.load() != resumes_seen) return_.fire();
}

void WaylandIdle::on_idle(Notice& n) {
  std::lock_guard lock(mutex_);
  idle_since_[n.index] = std::chrono::steady_clock::now();
}

void WaylandIdle::on_resumed(Notice& n) {
  {
    std::lock_guard lock(mutex_);
    idle_since_[n.index].reset();
  }
  // Counted after the reset: a reading taken in between has the old count, so watch_for_return()
  // still sees the change. The mutex is free by now, so the wake may call latest().
  resumes_.fetch_add(1);
  return_.fire();
}

void WaylandIdle::run() {
  auto unknown_for_good = [this] {
    std::lock_guard lock(mutex_);
    // Known but not offered is what sends SessionIdle on to the desktop's idle monitor.
    known_ = true;
    offered_ = false;
    idle_since_[0].reset();
    idle_since_[1].reset();
  };
  // The compositor's socket lies in the runtime folder, unless named by its path.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const bool reachable = (runtime && *runtime) || (name && *name == '/');
  wl_display* display = reachable ? wl_display_connect(nullptr) : nullptr;
  if (!display) {
    unknown_for_good();
    return;
  }
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &g);
  // The compositor answers in order, so this callback comes after the globals announced for the
  // registry request.
  wl_callback_add_listener(wl_display_sync(display), &sync_listener, &g);

  // libwayland picks the entry by event number, idle then resumed in both protocols, and keeps the
  // pointer, hence static.
  static const NoticeEvent notice_events[2] = {
      [](void* data, wl_proxy*) {
        auto* n = static_cast<Notice*>(data);
        n->self->on_idle(*n);
      },
      [](void* data, wl_proxy*) {
        auto* n = static_cast<Notice*>(data);
        n->self->on_resumed(*n);
      },
  };
  Notice notices[2];
  bool asked = false;
  for (;;) {
    if (wl_display_dispatch_pending(display) < 0) break;
    if (g.synced && !asked) {
      asked = true;
      const bool offered = g.seat && (g.notifier || g.kde);
      for (int i = 0; offered && i < 2; ++i) {
        Notice& n = notices[i];
        n = {.self = this, .index = i, .kde = !g.notifier};
        n.proxy = n.kde ? wl_proxy_marshal_constructor(g.kde, wayland_idle::kKdeGetTimeout,
                                                       &wayland_idle::kde_timeout_interface, nullptr, g.seat,
                                                       timeouts_[i])
                        : wl_proxy_marshal_constructor(g.notifier, wayland_idle::kNotifierGetNotification,
                                                       &wayland_idle::notification_interface, nullptr,
                                                       timeouts_[i], g.seat);
        if (n.proxy) wl_proxy_add_listener(n.proxy, reinterpret_cast<void (**)(void)>(
                                                        const_cast<NoticeEvent*>(notice_events)),
                                           &n);
      }
      std::lock_guard lock(mutex_);
      known_ = true;
      offered_ = offered;
    }
    // Non-zero means events are already queued: go round and dispatch them. Once it succeeds,
    // every way on must read or cancel.
    if (wl_display_prepare_read(display) != 0) continue;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      break;
    }
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 || fds[1].revents) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
      if (fds[0].revents & (POLLHUP | POLLERR)) break;
    }
  }
  // Ended, or the compositor went: nobody tells the idle time from here on.
  unknown_for_good();
  for (Notice& n : notices) {
    if (!n.proxy) continue;
    wl_proxy_marshal(n.proxy, n.kde ? wayland_idle::kKdeTimeoutRelease : wayland_idle::kNotificationDestroy);
    wl_proxy_destroy(n.proxy);
  }
  if (g.notifier) {
    wl_proxy_marshal(g.notifier, wayland_idle::kNotifierDestroy);
    wl_proxy_destroy(g.notifier);
  }
  // Bound at version 1, these two have no request for letting go, so just the local proxy is
  // freed.
  if (g.kde) wl_proxy_destroy(g.kde);
  if (g.seat) wl_proxy_destroy(g.seat);
  wl_registry_destroy(registry);
  wl_display_flush(display);
  wl_display_disconnect(display);
}

}  // namespace nilora
