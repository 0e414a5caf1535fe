#pragma once
// The dispatcher: matches a command name exactly and runs the command as a
// task on the worker pool. Nothing thrown by a command crosses it: a body that
// throws while holding a lock poisons that lock (Held's destructor) and the
// call answers a failure text.

#include <string>

#include <nlohmann/json.hpp>

#include "lib/commands.h"
#include "lib/worker_pool.h"

namespace nilora {

class Dispatcher {
 public:
  Dispatcher(AppState& state, CommandTable table, unsigned workers);

  // See App::invoke.
  bool invoke(std::string name, nlohmann::json args, std::string window, ReplyFn reply);
  // See App::invoke_text.
  bool invoke_text(std::string name, std::string args_text, std::string window, ReplyFn reply);
  const CommandTable& table() const { return table_; }
  // Lets running commands finish and stops the workers.
  void shutdown() {
    long_lane_.shutdown();
    pool_.shutdown();
  }

 private:
  // Runs `body` for the call on the worker lane of its command.
  void post(std::string name, std::string window, ReplyFn reply,
            std::function<CommandReply(const std::string& name, const std::string& window)> body);

  AppState& state_;
  CommandTable table_;
  WorkerPool pool_;
  // Long commands; more than one thread, so that a second movement asked for
  // during the first is refused at once rather than queued behind it.
  WorkerPool long_lane_{3};
};

// Runs one command synchronously on the calling thread, with the same
// decoding and failure rules as a dispatched call.
CommandReply run_command(AppState& state, const CommandFn& fn, const std::string& name, nlohmann::json args,
                         const std::string& window);

// The text a call answers when its arguments nest deeper than 64 levels.
std::string nested_too_deeply_text(std::string_view command);

// The text a call answers when its body ended by an unexpected fault.
std::string command_crashed_text(std::string_view command);

}  // namespace nilora
