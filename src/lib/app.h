#pragma once
// The running core: its shared states and the command dispatcher. The desktop
// shell and the harness build one through `App::setup` and hand every command
// call from a page to `invoke`.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "platform/platform.h"

namespace nilora {

struct AppPaths {
  std::filesystem::path data_dir;       // application-data folder; the database lives here
  std::filesystem::path documents_dir;  // where the export is written
};

// A command's answer: its JSON value, or the one text the page shows.
using CommandReply = std::expected<nlohmann::json, std::string>;
using ReplyFn = std::function<void(CommandReply)>;

class App {
 public:
  virtual ~App() = default;

  // The setup hook's work: folder, database, pragmas, migrations, backup, purge,
  // profile row, settings, shared states, background work. A failure carries
  // the text the shell prints after "Failed to setup app: ".
  static Result<std::unique_ptr<App>> setup(Platform& platform, AppPaths paths);

  // Starts the named command as a task on the worker pool and returns at once.
  // `reply` is called exactly once, from a worker thread, with the answer or the
  // failure text (for an unknown name the not-found text; the answer is then
  // false). Never throws.
  virtual bool invoke(std::string name, nlohmann::json args, std::string window, ReplyFn reply) = 0;

  // Every registered command name, in table order.
  virtual std::vector<std::string> command_names() const = 0;

  // Waits for running commands and background threads, then stops them.
  virtual void shutdown() = 0;
};

}  // namespace nilora
