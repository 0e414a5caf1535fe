/*
 * Keeps registered commands in a hash map for lookup by name, beside two name lists: registration
 * order and the long-running ones. add_long goes through add, so both kinds share one map and one
 * duplicate check. Apart from the table, to_ordered rebuilds a parsed JSON value as the ordered
 * kind that replies use.
 */
#include "lib/commands.h"

#include <stdexcept>

namespace nilora {

void CommandTable::add(std::string name, CommandFn fn) {
  if (fns_.contains(name)) throw std::logic_error("command registered twice: " + name);
  // Copied before the next line moves the name away; a refused duplicate never gets this far, so
  // it is listed once.
  order_.push_back(name);
  fns_.emplace(std::move(name), std::move(fn));
}

void CommandTable::add_long(std::string name, CommandFn fn) {
  long_.push_back(name);
  add(std::move(name), std::move(fn));
}

bool CommandTable::is_long(std::string_view name) const {
  for (const auto& n : long_)
    if (n == name) return true;
  return false;
}

const CommandFn* CommandTable::find(std::string_view name) const {
  // Heterogeneous lookup is not available for this map in C++23's library of
  // g++ 12, so build the key; unordered_map compares keys byte for byte.
  auto it = fns_.find(std::string(name));
  // unordered_map leaves its elements in place when it grows, so this pointer survives later adds,
  // but not the table.
  return it == fns_.end() ? nullptr : &it->second;
}

}  // namespace nilora

namespace nilora {

nlohmann::ordered_json to_ordered(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      auto out = nlohmann::ordered_json::object();
      for (const auto& [key, item] : value.items()) out.emplace(key, to_ordered(item));
      return out;
    }
    case nlohmann::json::value_t::array: {
      auto out = nlohmann::ordered_json::array();
      for (const auto& item : value) out.push_back(to_ordered(item));
      return out;
    }
    case nlohmann::json::value_t::string: return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean: return value.get<bool>();
    case nlohmann::json::value_t::number_integer: return value.get<int64_t>();
    // Kept apart from the signed case so that 18446744073709551615 does not turn into -1.
    case nlohmann::json::value_t::number_unsigned: return value.get<uint64_t>();
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::binary: return nlohmann::ordered_json::binary(value.get_binary());
    default: return nullptr;
  }
}

}  // namespace nilora
