/*
 * Subscribes to substructure events on the root window over a private X connection, then blocks a
 * thread on that connection and a pipe together. start() acquires everything into a State, which
 * the thread uses by raw pointer and the watch owns. The destructor writes to the pipe and joins
 * before State is freed, so no report runs after it returns. Without XCB, start() answers null.
 */
#include "root_watch.h"

#ifdef NILORA_HAVE_XCB
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#endif

namespace nilora::shell {

#ifdef NILORA_HAVE_XCB

struct RootChildrenWatch::State {
  xcb_connection_t* c = nullptr;
  int stop_read = -1;
  int stop_write = -1;
  Report report;
  std::thread thread;

  // Also cleans up after each early return in start(), when no thread has been started.
  ~State() {
    if (stop_read >= 0) ::close(stop_read);
    if (stop_write >= 0) ::close(stop_write);
    if (c) xcb_disconnect(c);
  }

  void run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stop_read, POLLIN, 0}};
    for (;;) {
      // Drained before each poll: xcb may already hold events it read from the socket, for which
      // poll would not wake.
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        // The top bit marks events sent by another client: 0x93 becomes 0x13, XCB_MAP_NOTIFY.
        const uint8_t kind = e->response_type & 0x7f;
        // The four carry the child at the same place (after the root's id).
        if (kind == XCB_MAP_NOTIFY || kind == XCB_UNMAP_NOTIFY || kind == XCB_DESTROY_NOTIFY ||
            kind == XCB_CREATE_NOTIFY)
          report(kind, reinterpret_cast<xcb_map_notify_event_t*>(e)->window);
        std::free(e);
      }
      // A broken connection (the X server gone) has nothing more to tell.
      if (xcb_connection_has_error(c)) return;
      if (::poll(fds, 2, -1) < 0) continue;  // interrupted by a signal
      if (fds[1].revents) return;
    }
  }
};

std::unique_ptr<RootChildrenWatch> RootChildrenWatch::start(Report report) {
  auto s = std::make_unique<State>();
  s->report = std::move(report);
  s->c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(s->c)) return nullptr;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(s->c));
  if (it.rem <= 0) return nullptr;
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
  s->stop_read = pipe_ends[0];
  s->stop_write = pipe_ends[1];
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Checked, so that the watch is known to hear before anyone counts on it.
  if (xcb_generic_error_t* error =
          xcb_request_check(s->c, xcb_change_window_attributes_checked(s->c, it.data->root, XCB_CW_EVENT_MASK, &mask))) {
    std::free(error);
    return nullptr;
  }
  // Stays valid when the unique_ptr moves into the watch, as the State itself does not move.
  State* state = s.get();
  try {
    s->thread = std::thread([state] { state->run(); });
  } catch (...) {
    return nullptr;
  }
  return std::unique_ptr<RootChildrenWatch>(new RootChildrenWatch(std::move(s)));
}

RootChildrenWatch::~RootChildrenWatch() {
  if (!state_) return;
  const char one = 1;
  // One byte makes the pipe's read end readable, which ends run().
  while (::write(state_->stop_write, &one, 1) < 0 && errno == EINTR) {
  }
  if (state_->thread.joinable()) state_->thread.join();
}

#else

struct RootChildrenWatch::State {};

std::unique_ptr<RootChildrenWatch> RootChildrenWatch::start(Report) { return nullptr; }

RootChildrenWatch::~RootChildrenWatch() = default;

#endif

RootChildrenWatch::RootChildrenWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

}  // namespace nilora::shell
