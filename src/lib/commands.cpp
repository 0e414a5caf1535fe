#include "lib/commands.h"

#include <stdexcept>

namespace nilora {

void CommandTable::add(std::string name, CommandFn fn) {
  if (fns_.contains(name)) throw std::logic_error("command registered twice: " + name);
  order_.push_back(name);
  fns_.emplace(std::move(name), std::move(fn));
}

const CommandFn* CommandTable::find(std::string_view name) const {
  // Heterogeneous lookup is not available for this map in C++23's library of
  // g++ 12, so build the key; unordered_map compares keys byte for byte.
  auto it = fns_.find(std::string(name));
  return it == fns_.end() ? nullptr : &it->second;
}

}  // namespace nilora
