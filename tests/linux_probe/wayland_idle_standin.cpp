// A stand-in for a Wayland compositor's idle notices, for the tests: on a
// socket in XDG_RUNTIME_DIR it offers a seat and ext_idle_notifier_v1 (with
// --kde, KDE's org_kde_kwin_idle instead), prints the socket's name, then
// reads lines "idle MS" on standard input: the user's last input was MS
// milliseconds ago ("idle 0" is input now). Each notice says "idle" once the
// idle time reaches its timeout and "resumed" at the next input, as a
// compositor does. Ends at the end of its input or on SIGTERM.

#include <signal.h>
#include <unistd.h>
#include <wayland-server.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "platform/linux/wayland_idle_protocol.h"

namespace {

namespace wi = nilora::wayland_idle;
using Clock = std::chrono::steady_clock;

// One idle notification a client asked for. Its address is the data of its timer and the user data
// of its resource, so it must not move while either exists; `g_notices` is a `std::list` because
// adding or removing other entries leaves it in place.
struct Notice {
  wl_resource* resource = nullptr;
  uint32_t timeout_ms = 0;
  bool idle = false;
  wl_event_source* timer = nullptr;
};

wl_display* g_display = nullptr;
std::list<Notice> g_notices;
Clock::time_point g_last_input = Clock::now();
std::string g_line;

// Grows on its own between input lines, since it measures from a fixed point on the steady clock;
// changes to the wall clock don't affect it.
int64_t idle_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_last_input).count();
}

// Posts the idle event or arms the timer for the time still missing. With a timeout of 5000 and
// 3000 ms idle, the timer is set to 2000 ms. `n.idle` keeps the event from being sent twice before
// `set_idle` clears it.
void evaluate(Notice& n) {
  if (n.idle) return;
  const int64_t idle = idle_ms();
  if (idle >= n.timeout_ms) {
    n.idle = true;
    wl_resource_post_event(n.resource, wi::kEventIdle);
  } else {
    // The difference is at least 1 here; a delay of 0 would disarm the timer.
    wl_event_source_timer_update(n.timer, static_cast<int>(n.timeout_ms - idle));
  }
}

int on_timer(void* data) {
  evaluate(*static_cast<Notice*>(data));
  return 0;
}

// Input is recognised by the last-input point moving forward, not by a smaller number. "idle 5000"
// sent twice, ten seconds apart, counts as input, while "idle 60000" one second after "idle 0"
// moves the point back and does not.
void set_idle(int64_t ms) {
  const Clock::time_point last = Clock::now() - std::chrono::milliseconds(ms);
  const bool input = last > g_last_input;
  g_last_input = last;
  for (Notice& n : g_notices) {
    if (input && n.idle) {
      n.idle = false;
      wl_resource_post_event(n.resource, wi::kEventResumed);
    }
    // Needed without input too, because a running timer was armed from the old point. After input,
    // a notice whose timeout has already passed again gets resumed and then idle.
    evaluate(n);
  }
  wl_display_flush_clients(g_display);
}

int on_input(int fd, uint32_t mask, void*) {
  char buf[256];
  // A hangup with nothing left to read counts as end of input, like a read of 0 bytes or an error.
  const ssize_t n = (mask & WL_EVENT_READABLE) ? ::read(fd, buf, sizeof buf) : 0;
  if (n <= 0) {
    wl_display_terminate(g_display);
    return 0;
  }
  g_line.append(buf, static_cast<size_t>(n));
  // A read may end in the middle of a line, so the rest waits in `g_line`: "idle 50" followed by
  // "00\n" gives 5000. Lines that don't match are dropped.
  for (size_t end; (end = g_line.find('\n')) != std::string::npos; g_line.erase(0, end + 1)) {
    long long ms = 0;
    if (std::sscanf(g_line.c_str(), "idle %lld", &ms) == 1) set_idle(ms);
  }
  return 0;
}

int on_signal(int, void*) {
  wl_display_terminate(g_display);
  return 0;
}

// Runs whenever the resource goes, by the client's request or its disconnect. The timer is removed
// before the entry because its data points there.
void destroy_notice(wl_resource* resource) {
  auto* notice = static_cast<Notice*>(wl_resource_get_user_data(resource));
  wl_event_source_remove(notice->timer);
  g_notices.remove_if([&](const Notice& n) { return &n == notice; });
}

void destroy_request(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void ignore_request(wl_client*, wl_resource*) {}

// Request tables, in the protocols' opcode order.
struct NotificationRequests {
  void (*destroy)(wl_client*, wl_resource*);
};
const NotificationRequests notification_requests = {destroy_request};
struct KdeTimeoutRequests {
  void (*release)(wl_client*, wl_resource*);
  void (*simulate_user_activity)(wl_client*, wl_resource*);
};
// Simulated activity has no effect: the idle time follows standard input alone.
const KdeTimeoutRequests kde_timeout_requests = {destroy_request, ignore_request};

void add_notice(wl_client* client, const wl_interface* interface, const void* requests, uint32_t id,
                uint32_t timeout) {
  wl_resource* resource = wl_resource_create(client, interface, 1, id);
  Notice& n = g_notices.emplace_back();
  n.resource = resource;
  n.timeout_ms = timeout;
  n.timer = wl_event_loop_add_timer(wl_display_get_event_loop(g_display), on_timer, &n);
  wl_resource_set_implementation(resource, requests, &n, destroy_notice);
  // Comes last because it uses both resource and timer; it may post the idle event at once if the
  // user is already idle long enough.
  evaluate(n);
}

void get_notification(wl_client* client, wl_resource*, uint32_t id, uint32_t timeout, wl_resource*) {
  add_notice(client, &wi::notification_interface, &notification_requests, id, timeout);
}
// KDE's request passes the seat before the timeout, the other protocol after it. Both ignore the
// seat, as all notices share one idle time.
void get_kde_timeout(wl_client* client, wl_resource*, uint32_t id, wl_resource*, uint32_t timeout) {
  add_notice(client, &wi::kde_timeout_interface, &kde_timeout_requests, id, timeout);
}

struct NotifierRequests {
  void (*destroy)(wl_client*, wl_resource*);
  void (*get_idle_notification)(wl_client*, wl_resource*, uint32_t, uint32_t, wl_resource*);
};
const NotifierRequests notifier_requests = {destroy_request, get_notification};
struct KdeIdleRequests {
  void (*get_idle_timeout)(wl_client*, wl_resource*, uint32_t, wl_resource*, uint32_t);
};
const KdeIdleRequests kde_idle_requests = {get_kde_timeout};

// Version 1 of wl_seat has just these requests. Offering version 5 or later would need an entry
// for release as well.
struct SeatRequests {
  void (*get_pointer)(wl_client*, wl_resource*, uint32_t);
  void (*get_keyboard)(wl_client*, wl_resource*, uint32_t);
  void (*get_touch)(wl_client*, wl_resource*, uint32_t);
};
void no_device(wl_client*, wl_resource*, uint32_t) {}
const SeatRequests seat_requests = {no_device, no_device, no_device};

void bind_seat(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(r, &seat_requests, nullptr, nullptr);
}
void bind_notifier(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wi::notifier_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(r, &notifier_requests, nullptr, nullptr);
}
void bind_kde_idle(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wi::kde_idle_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(r, &kde_idle_requests, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool kde = argc > 1 && std::strcmp(argv[1], "--kde") == 0;
  g_display = wl_display_create();
  const char* socket = g_display ? wl_display_add_socket_auto(g_display) : nullptr;
  if (!socket) {
    std::fprintf(stderr, "no Wayland socket (is XDG_RUNTIME_DIR set?)\n");
    return 1;
  }
  wl_global_create(g_display, &wl_seat_interface, 1, nullptr, bind_seat);
  if (kde)
    wl_global_create(g_display, &wi::kde_idle_interface, 1, nullptr, bind_kde_idle);
  else
    wl_global_create(g_display, &wi::notifier_interface, 1, nullptr, bind_notifier);
  wl_event_loop* loop = wl_display_get_event_loop(g_display);
  wl_event_loop_add_fd(loop, STDIN_FILENO, WL_EVENT_READABLE, on_input, nullptr);
  wl_event_loop_add_signal(loop, SIGTERM, on_signal, nullptr);
  wl_event_loop_add_signal(loop, SIGINT, on_signal, nullptr);
  // Printed after the globals and event sources exist, so a test that has read the name can
  // connect and find them.
  std::printf("%s\n", socket);
  std::fflush(stdout);
  wl_display_run(g_display);
  // Clients go first, while the event loop still exists, because destroying their notices removes
  // timers from it.
  wl_display_destroy_clients(g_display);
  wl_display_destroy(g_display);
  return 0;
}
