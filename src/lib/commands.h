#pragma once
// The command table. Each feature registers its commands in one function
// `register_<feature>_commands(CommandTable&)` in its own folder; the single
// list `register_all_commands` (core/command_list.cpp) calls them all.
//
// A command reads its arguments first, then answers refuse(args) when any read
// failed, so the body never runs on bad input:
//
//   table.add("reminder_snooze", [](AppState& app, Args& args, const std::string&) -> CommandReply {
//     auto id = args.text("id");
//     auto minutes = args.u32("minutes");
//     if (!args.ok()) return refuse(args);
//     return to_reply(snooze(app, *id, *minutes));
//   });

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.h"
#include "lib/error.h"

namespace nilora {

// What every command is handed (storage/app_state.h). The table only passes
// it through, so the foundation never depends on what it holds.
struct AppState;

// A command's answer: its JSON value, or the one text the page shows.
// Ordered, so that records answer their keys in their own order.
using CommandReply = std::expected<nlohmann::ordered_json, std::string>;
using ReplyFn = std::function<void(CommandReply)>;

using CommandFn = std::function<CommandReply(AppState&, Args&, const std::string& window)>;

class CommandTable {
 public:
  // A name registered twice is a programming error (std::logic_error).
  void add(std::string name, CommandFn fn);
  // A command that may run for a minute (a window movement): it runs on a
  // lane of its own, so that it never delays the others.
  void add_long(std::string name, CommandFn fn);
  bool is_long(std::string_view name) const;
  // Exact, byte-wise and case-sensitive; nullptr for anything else.
  const CommandFn* find(std::string_view name) const;
  // Every name, in registration order.
  const std::vector<std::string>& names() const { return order_; }
  size_t size() const { return order_.size(); }

 private:
  std::unordered_map<std::string, CommandFn> fns_;
  std::vector<std::string> order_;
  std::vector<std::string> long_;
};

// Keys of a plain json object are already sorted; the copy keeps that order.
nlohmann::ordered_json to_ordered(const nlohmann::json& value);

// The failure of the first argument that could not be read.
inline CommandReply refuse(const Args& args) { return std::unexpected(args.failure()); }

inline CommandReply to_reply(const Status& r) {
  if (!r) return std::unexpected(r.error().message());
  return nlohmann::ordered_json(nullptr);
}

// A value becomes its JSON form (through to_json for records), an AppError its
// message text.
template <class T>
CommandReply to_reply(Result<T> r) {
  if (!r) return std::unexpected(r.error().message());
  if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    return std::move(*r);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return to_ordered(*r);
  } else {
    return to_ordered(nlohmann::json(std::move(*r)));
  }
}

}  // namespace nilora
