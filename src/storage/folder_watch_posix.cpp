// FolderWatch on Linux: inotify on the folder, and an eventfd that ends the wait.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "storage/folder_watch.h"

namespace nilora {

bool FolderWatch::start(const std::filesystem::path& folder, std::string name, std::function<void()> changed) {
  stop();
  events_fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (events_fd_ < 0) return false;
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A write through the program's own connection never closes the file, so
  // a close after a write names another program's.
  const uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_ONLYDIR;
  if (wake_fd_ < 0 || ::inotify_add_watch(events_fd_, folder.c_str(), mask) < 0) {
    stop();
    return false;
  }
  // The thread works on its own copies of the descriptors, name and callback, so it never reads
  // the members that stop() resets.
  thread_ = std::thread([events = events_fd_, wake = wake_fd_, name = std::move(name), changed = std::move(changed)] {
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
      pollfd fds[2] = {{events, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      bool named = false;
      // Empties the queue until the non-blocking read finds nothing more, so a burst, say a create
      // and then a close after writing, gives one call when read together.
      for (;;) {
        const ssize_t n = ::read(events, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
          // On overflow the kernel has dropped events, perhaps some for this name, so it counts as
          // a hit.
          if ((e->mask & IN_Q_OVERFLOW) || (e->len > 0 && std::strcmp(e->name, name.c_str()) == 0))
            named = true;
          at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        }
      }
      if (named) changed();
    }
  });
  return true;
}

// Wakes the poll, joins, and only then closes: a descriptor number closed earlier could be reused
// while the thread still polls it. Resetting the fields to -1 makes a repeated call harmless.
void FolderWatch::stop() {
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (events_fd_ >= 0) ::close(events_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  events_fd_ = wake_fd_ = -1;
}

}  // namespace nilora
