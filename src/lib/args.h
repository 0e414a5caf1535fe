#pragma once
// Reads a command's argument object by key. The first failure is kept and later
// reads answer nullopt without replacing it, so a command reads every argument
// in order and then checks ok() once before its body runs.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"

namespace nilora {

class Args {
 public:
  Args(std::string command, nlohmann::json payload);

  // Required values: a missing key (or a payload that is not an object) fails
  // with the missing-key text, a value of another shape with the invalid text.
  std::optional<std::string> text(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  std::optional<uint32_t> u32(std::string_view key);
  std::optional<uint64_t> u64(std::string_view key);
  std::optional<int64_t> i64(std::string_view key);
  std::optional<double> number(std::string_view key);
  std::optional<std::vector<std::string>> texts(std::string_view key);
  // "YYYY-MM-DDTHH:MM"; anything else fails with "expected YYYY-MM-DDTHH:MM".
  std::optional<LocalDateTime> local_datetime(std::string_view key);
  // The raw value, for records that a feature reads itself (any JSON value,
  // null included).
  std::optional<nlohmann::json> json(std::string_view key);

  // Optional values: a missing key or null reads as nullopt without failing.
  std::optional<std::string> opt_text(std::string_view key);
  std::optional<bool> opt_boolean(std::string_view key);
  std::optional<int64_t> opt_i64(std::string_view key);
  std::optional<nlohmann::json> opt_json(std::string_view key);

  // One word out of a fixed list (break kinds, task actions, ...): answers its
  // index in `words`; any other value fails naming the words allowed.
  std::optional<size_t> one_of(std::string_view key, std::initializer_list<std::string_view> words);

  // A record reader's refusal of the value under `key`; kept only when it is
  // the first failure.
  void fail(std::string_view key, std::string_view reason);

  bool ok() const { return !failure_; }
  // The exact text the page receives; empty while ok().
  const std::string& failure() const;

  const std::string& command() const { return command_; }
  const nlohmann::json& payload() const { return payload_; }

 private:
  // The value under key, or null after recording a missing-key failure.
  const nlohmann::json* require(std::string_view key);
  const nlohmann::json* optional(std::string_view key);
  void missing(std::string_view key);

  std::string command_;
  nlohmann::json payload_;
  std::optional<std::string> failure_;
};

// The framework's own texts, also used by the dispatcher.
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_arg_text(std::string_view command, std::string_view key, std::string_view reason);
std::string command_not_found_text(std::string_view command);

// A name the caller wrote (a key, a word), as a refusal shows it: whole up to
// 32 bytes, longer ones cut to their first 24 bytes (at a character's start)
// and "...", so that a refusal never repeats megabytes a page sent.
std::string caller_name(std::string_view name);

}  // namespace nilora
