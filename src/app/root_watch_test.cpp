#include "root_watch.h"

#include <gtest/gtest.h>

#ifdef NILORA_HAVE_XCB
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace nilora::shell {
namespace {

// An Xvfb of its own on a display number it picks, told through a pipe.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// DISPLAY names the test's own X server while this lives, where the watch
// finds it as the program finds its own, and is put back as it was after:
// the tests that run after this one in the same process see the runner's.
class DisplayWhileAlive {
 public:
  explicit DisplayWhileAlive(const std::string& display) {
    if (const char* was = std::getenv("DISPLAY")) was_ = was;
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~DisplayWhileAlive() {
    if (was_)
      ::setenv("DISPLAY", was_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }
  DisplayWhileAlive(const DisplayWhileAlive&) = delete;
  DisplayWhileAlive& operator=(const DisplayWhileAlive&) = delete;

 private:
  std::optional<std::string> was_;
};

struct Heard {
  uint8_t kind;
  uint32_t window;
  std::thread::id thread;
};

TEST(RootChildrenWatch, TellsAChildsComingsAndGoingsOnItsOwnThreadAndNotItsMoves) {
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const DisplayWhileAlive display(x.display());

  std::mutex mutex;
  std::condition_variable told;
  std::vector<Heard> heard;
  auto watch = RootChildrenWatch::start([&](uint8_t kind, uint32_t window) {
    std::lock_guard lock(mutex);
    heard.push_back({kind, window, std::this_thread::get_id()});
    told.notify_all();
  });
  ASSERT_TRUE(watch);

  // Another program's top-level window, made, shown, moved about, hidden and ended.
  xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(c, w);
  for (uint32_t x_place = 1; x_place <= 20; ++x_place) {
    const uint32_t place[] = {x_place, x_place};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  }
  xcb_unmap_window(c, w);
  xcb_destroy_window(c, w);
  xcb_flush(c);

  std::unique_lock lock(mutex);
  const bool ended = told.wait_for(lock, std::chrono::seconds(60), [&] {
    return !heard.empty() && heard.back().kind == XCB_DESTROY_NOTIFY && heard.back().window == w;
  });
  ASSERT_TRUE(ended) << heard.size() << " reports";
  std::vector<uint8_t> kinds;
  for (const Heard& h : heard) {
    EXPECT_EQ(h.window, w);
    EXPECT_NE(h.thread, std::this_thread::get_id());
    kinds.push_back(h.kind);
  }
  EXPECT_EQ(kinds, (std::vector<uint8_t>{XCB_CREATE_NOTIFY, XCB_MAP_NOTIFY, XCB_UNMAP_NOTIFY, XCB_DESTROY_NOTIFY}));
  lock.unlock();
  xcb_disconnect(c);
  // Ending the watch stops its thread, which waits for the X server.
  watch.reset();
}

}  // namespace
}  // namespace nilora::shell

#endif
