#include "lib/dispatcher.h"

#include "lib/call_args.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace nilora {

std::string command_crashed_text(std::string_view command) {
  return "command " + std::string(command) + " failed unexpectedly";
}

namespace {

// Copying a JSON value recurses once per level; a payload nested deeper than
// any real argument is refused before any reader copies it.
constexpr size_t kMaxArgumentDepth = 64;

bool nested_deeper_than(const nlohmann::json& root, size_t limit) {
  std::vector<std::pair<const nlohmann::json*, size_t>> todo{{&root, 1}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    if (depth > limit) return true;
    for (const auto& child : *v) todo.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

std::string nested_too_deeply_text(std::string_view command) {
  return "command " + std::string(command) + " arguments are nested too deeply";
}

CommandReply run_command(AppState& state, const CommandFn& fn, const std::string& name, nlohmann::json args,
                         const std::string& window) {
  if (nested_deeper_than(args, kMaxArgumentDepth)) return std::unexpected(nested_too_deeply_text(name));
  try {
    Args reader(name, std::move(args));
    return fn(state, reader, window);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "command %s failed: %s\n", name.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "command %s failed\n", name.c_str());
  }
  return std::unexpected(command_crashed_text(name));
}

Dispatcher::Dispatcher(AppState& state, CommandTable table, unsigned workers)
    : state_(state), table_(std::move(table)), pool_(workers) {}

namespace {

void deliver(const ReplyFn& r, CommandReply answer) {
  try {
    if (r) r(std::move(answer));
  } catch (...) {
    // The reply channel is the caller's; its failure cannot be answered.
  }
}

}  // namespace

bool Dispatcher::invoke(std::string name, nlohmann::json args, std::string window, ReplyFn reply) {
  const CommandFn* fn = table_.find(name);
  if (!fn) {
    deliver(reply, std::unexpected(command_not_found_text(name)));
    return false;
  }
  // The table is never changed after construction, so the pointer stays valid.
  auto held = std::make_shared<nlohmann::json>(std::move(args));
  post(std::move(name), std::move(window), std::move(reply),
       [this, fn, held](const std::string& n, const std::string& w) {
         return run_command(state_, *fn, n, std::move(*held), w);
       });
  return true;
}

bool Dispatcher::invoke_text(std::string name, std::string args_text, std::string window, ReplyFn reply) {
  const CommandFn* fn = table_.find(name);
  if (!fn) {
    deliver(reply, std::unexpected(command_not_found_text(name)));
    return false;
  }
  // Refused by its length alone, on the caller's thread: reading megabytes
  // would hold a worker, and the caller's answer, for seconds.
  if (args_text.size() > kMaxCallArgsBytes) {
    deliver(reply, std::unexpected(call_too_large_text(name)));
    return true;
  }
  // Read on the worker, not on the thread that hands in every page's calls.
  auto text = std::make_shared<std::string>(std::move(args_text));
  post(std::move(name), std::move(window), std::move(reply),
       [this, fn, text](const std::string& n, const std::string& w) -> CommandReply {
         auto args = decode_call_args(n, *text);
         if (!args) return std::unexpected(std::move(args.error()));
         text->clear();
         return run_command(state_, *fn, n, std::move(*args), w);
       });
  return true;
}

void Dispatcher::post(std::string name, std::string window, ReplyFn reply,
                      std::function<CommandReply(const std::string& name, const std::string& window)> body) {
  struct Call {
    std::string name, window;
    ReplyFn reply;
    std::function<CommandReply(const std::string&, const std::string&)> body;
  };
  auto call = std::make_shared<Call>(Call{std::move(name), std::move(window), std::move(reply), std::move(body)});
  WorkerPool& lane = table_.is_long(call->name) ? long_lane_ : pool_;
  const bool posted = lane.post([call] { deliver(call->reply, call->body(call->name, call->window)); });
  // After shutdown nothing runs; the caller still gets its one answer.
  if (!posted) deliver(call->reply, std::unexpected(std::string("the program is shutting down")));
}

}  // namespace nilora
