#include "lib/dispatcher.h"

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

bool Dispatcher::invoke(std::string name, nlohmann::json args, std::string window, ReplyFn reply) {
  auto deliver = [](const ReplyFn& r, CommandReply answer) {
    try {
      if (r) r(std::move(answer));
    } catch (...) {
      // The reply channel is the caller's; its failure cannot be answered.
    }
  };
  const CommandFn* fn = table_.find(name);
  if (!fn) {
    deliver(reply, std::unexpected(command_not_found_text(name)));
    return false;
  }
  // The table is never changed after construction, so the pointer stays valid.
  struct Call {
    std::string name, window;
    nlohmann::json args;
    ReplyFn reply;
  };
  auto call = std::make_shared<Call>(Call{std::move(name), std::move(window), std::move(args), std::move(reply)});
  WorkerPool& lane = table_.is_long(call->name) ? long_lane_ : pool_;
  bool posted = lane.post([this, fn, call, deliver] {
    deliver(call->reply, run_command(state_, *fn, call->name, std::move(call->args), call->window));
  });
  // After shutdown nothing runs; the caller still gets its one answer.
  if (!posted) deliver(call->reply, std::unexpected(std::string("the program is shutting down")));
  return true;
}

}  // namespace nilora
