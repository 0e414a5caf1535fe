#pragma once
// The running core: its shared states and the command dispatcher. The desktop
// shell and the harness build one through `App::setup` and hand every command
// call from a page to `invoke`.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/commands.h"
#include "lib/error.h"
#include "platform/platform.h"
#include "scheduler/core_state.h"

namespace nilora {

struct SetupOptions {
  // The harness drives the scheduler itself and leaves this off.
  bool start_background = true;
  // Worker threads that run commands.
  unsigned workers = 8;
  // Called with the installed steps before they run, so that tests can
  // replace a subsystem's step (a failing backup, a recording background).
  std::function<void(StartupSteps&)> adjust_steps;
  // The data folder's lock the caller took, kept taken while the program
  // runs (storage/database_file.h); it outlives the app.
  FolderLock* folder_lock = nullptr;
  // Asked when the program ends during the setup: the long steps (the check
  // of the database, the start-up backup) stop at once and the setup answers
  // kSetupStoppedText.
  std::stop_token stop;
};

inline constexpr std::string_view kSetupStoppedText = "the program ended during the start-up";

class App {
 public:
  virtual ~App() = default;

  // The setup hook's work: folder, database, pragmas, migrations, backup, purge,
  // profile row, settings, shared states, background work. A failure carries
  // the text the shell prints after "Failed to setup app: ".
  static Result<std::unique_ptr<App>> setup(Platform& platform, AppPaths paths, SetupOptions options = {});

  // Starts the named command as a task on the worker pool and returns at once
  // with true. `reply` is called exactly once, from a worker thread, with the
  // answer or the failure text. For an unknown name nothing runs: `reply` gets
  // the not-found text at once, on the calling thread, and the answer is false.
  // Never throws.
  virtual bool invoke(std::string name, nlohmann::json args, std::string window, ReplyFn reply) = 0;
  // The same for a call whose arguments are still the text the page wrote:
  // a text longer than any command takes is refused at once by its length
  // (call_too_large_text); any other is read on the worker (decode_call_args)
  // and its failure answered as the call's.
  virtual bool invoke_text(std::string name, std::string args_text, std::string window, ReplyFn reply) = 0;

  // Every registered command name, in table order.
  virtual std::vector<std::string> command_names() const = 0;

  // The shared state objects (for the shell's own handlers and the harness).
  virtual CoreState& state() = 0;

  // Waits for running commands and background threads, then stops them.
  virtual void shutdown() = 0;

  // Stores the words the pages hold and have not stored yet, as the stop
  // does first; for a way out that cannot wait for the stop. Any thread.
  virtual void store_held_words() = 0;
};

}  // namespace nilora
