#include "quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace nilora::shell {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long a second signal waits for the held words to be stored: a store
// that takes longer is itself stuck behind what holds up the way out.
constexpr auto kLastStoreLimit = std::chrono::seconds(1);

// The first signal wakes the event loop; a later one the last-resort thread.
int g_quit_pipe[2] = {-1, -1};
int g_last_pipe[2] = {-1, -1};
std::atomic<int> g_signals{0};
// What a second signal stores, until the way out has finished.
std::mutex g_store_mutex;
std::function<void()> g_store_held;
static_assert(std::atomic<int>::is_always_lock_free);

void on_signal(int sig) {
  // Only async-signal-safe work here; errno belongs to the interrupted code.
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  if (g_signals.fetch_add(1) == 0) {
    [[maybe_unused]] auto n = ::write(g_quit_pipe[0], &byte, 1);
  } else {
    // From now on every quit signal gets the system's own ending at once,
    // even if the thread below cannot run.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : kQuitSignals) ::sigaction(s, &dfl, nullptr);
    [[maybe_unused]] auto n = ::write(g_last_pipe[0], &byte, 1);
  }
  errno = saved_errno;
}

[[noreturn]] void end_by(int sig) {
  // The quit signals are set to their default action already; unblocked here
  // in case this thread inherited a mask.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::kill(::getpid(), sig);
  std::_Exit(128 + sig);
}

// Waits for a second signal; stores what is held if that finishes within the
// limit, then ends the process.
void last_resort() {
  unsigned char byte = 0;
  while (::read(g_last_pipe[1], &byte, 1) != 1) {
    if (errno != EINTR) return;
  }
  const int sig = byte;
  struct Store {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
  };
  auto store = std::make_shared<Store>();
  try {
    std::thread([store] {
      {
        std::lock_guard held(g_store_mutex);
        if (g_store_held) g_store_held();
      }
      std::lock_guard lock(store->mutex);
      store->done = true;
      store->done_signal.notify_all();
    }).detach();
    std::unique_lock lock(store->mutex);
    store->done_signal.wait_for(lock, kLastStoreLimit, [&] { return store->done; });
  } catch (const std::system_error&) {
    // No thread for the store: end without it.
  }
  end_by(sig);
}

}  // namespace

void quit_on_signals(QObject* parent, std::function<void()> store_held) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_quit_pipe) != 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_last_pipe) != 0) return;
  {
    std::lock_guard lock(g_store_mutex);
    g_store_held = std::move(store_held);
  }
  try {
    std::thread(last_resort).detach();
  } catch (const std::system_error&) {
    // Without it a second signal still ends the process: the handler gives
    // every quit signal its default action back.
  }
  auto* notifier = new QSocketNotifier(g_quit_pipe[1], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char byte;
    [[maybe_unused]] auto n = ::read(g_quit_pipe[1], &byte, 1);
    // Not quit(): Qt 6 first asks every window to close, and a sticky note
    // answers a close request by leaving the screen (and a stopped close
    // cancels the quit). Ending the loop keeps every note where it is.
    QCoreApplication::exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kQuitSignals) ::sigaction(sig, &sa, nullptr);
}

void forget_held_store() {
  std::lock_guard lock(g_store_mutex);
  g_store_held = nullptr;
}

}  // namespace nilora::shell
