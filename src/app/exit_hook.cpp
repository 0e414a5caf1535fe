#include "exit_hook.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace nilora::shell {

namespace {

// Set once per arming and never freed: an exit() on another thread may be
// running the one it read while the hook is disarmed or armed again.
std::atomic<const std::function<void()>*> g_ending_work{nullptr};
// The process that armed the hook: a child forked from it (before it runs
// another program) has its own way out and never touches the parent's core.
std::atomic<pid_t> g_armed_in{0};
std::atomic<bool> g_ending{false};

// A shutdown that cannot finish (a thread it waits for is itself stuck in
// exit(), or a starved machine) must not keep a program without a display
// alive: a session ending waits only a few seconds before it kills what is
// left. Every write a command answered is committed already.
constexpr auto kShutdownLimit = std::chrono::seconds(2);

[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

// Returns only when the hook is not armed.
void end_through_armed_ending(int status) {
  const std::function<void()>* work = g_ending_work.load();
  if (!work || ::getpid() != g_armed_in.load()) return;
  // A second caller (another library seeing the same lost server on another
  // thread) waits: the first one ends the process.
  if (g_ending.exchange(true)) {
    for (;;) ::pause();
  }
  // On a thread of its own, so that the caller's thread (usually the GUI
  // thread, deep inside the toolkit) only waits, with a limit.
  struct Ending {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
  };
  auto ending = std::make_shared<Ending>();
  try {
    std::thread([work, ending] {
      (*work)();
      std::lock_guard lock(ending->mutex);
      ending->done = true;
      ending->done_signal.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    end_process(status);
  }
  std::unique_lock lock(ending->mutex);
  if (!ending->done_signal.wait_for(lock, kShutdownLimit, [&] { return ending->done; }))
    std::fputs("the program's shutdown did not finish in time; ending without it\n", stderr);
  end_process(status);
}

}  // namespace

void end_through_on_exit(std::function<void()> ending) {
  if (!exit_hook_in_force())
    std::fputs(
        "exit hook: the libraries' exit() is not this program's, so losing the display ends the program without "
        "stopping its work first\n",
        stderr);
  g_armed_in.store(::getpid());
  g_ending_work.store(new std::function<void()>(std::move(ending)));
}

void disarm_exit_hook() { g_ending_work.store(nullptr); }

bool exit_hook_in_force() {
  // Looked up as a library's undefined exit() is bound: first match in the
  // global scope, which starts with the program itself.
  void* const bound = ::dlsym(RTLD_DEFAULT, "exit");
  return bound && bound == reinterpret_cast<void*>(&::exit);
}

}  // namespace nilora::shell

// The program's exit(), found before the C library's by every caller outside
// the C library itself.
extern "C" [[noreturn]] void exit(int status) noexcept {
  nilora::shell::end_through_armed_ending(status);
  using Exit = void (*)(int);
  static const auto c_exit = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
  if (c_exit) c_exit(status);
  std::_Exit(status);
}
