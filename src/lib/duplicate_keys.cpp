/*
 * Finds repeated keys by following the parser's events with a stack of open objects and arrays,
 * then words a refusal for the first repeat that lies inside an argument.
 */
#include "lib/duplicate_keys.h"

#include <set>

#include <nlohmann/json.hpp>

#include "lib/args.h"
#include "lib/json_walk.h"

namespace nilora {

namespace {

// Follows the reader through the text, one frame per open object or array.
class DuplicateFinder final : public JsonWalk {
 public:
  std::vector<JsonPath> found;

  bool key(string_t& k) override {
    Frame& f = stack_.back();
    f.key = k;
    // The key is stored in the frame first, so the path ends in it: {"a":[{"b":1},{"b":1,"b":2}]}
    // reports a, 1, b. A key given three times is reported twice.
    if (!f.seen.insert(k).second) found.push_back(path());
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    found.clear();
    return false;
  }

 private:
  struct Frame {
    bool array = false;
    size_t index = 0;
    std::string key;
    std::set<std::string, std::less<>> seen;
  };

  JsonPath path() const {
    JsonPath p;
    p.reserve(stack_.size());
    for (const auto& f : stack_) p.push_back(f.array ? std::to_string(f.index) : f.key);
    return p;
  }
  bool value() override {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return true;
  }
  bool open(bool array) override {
    stack_.push_back(Frame{array, 0, {}, {}});
    return true;
  }
  bool close() override {
    // Pop first: the closed container counts as one value of its parent, so an enclosing array's
    // index must move, not its own.
    stack_.pop_back();
    return value();
  }

  std::vector<Frame> stack_;
};

}  // namespace

std::vector<JsonPath> duplicate_keys(std::string_view json_text) {
  DuplicateFinder finder;
  (void)nlohmann::json::sax_parse(json_text, &finder);
  return std::move(finder.found);
}

std::optional<std::string> duplicate_field_failure(std::string_view command, const std::vector<JsonPath>& paths) {
  for (const auto& p : paths)
    if (p.size() >= 2)
      return invalid_arg_text(command, caller_name(p.front()), "duplicate field `" + caller_name(p.back()) + "`");
  return std::nullopt;
}

}  // namespace nilora
