#include "lib/duplicate_keys.h"

#include <set>

#include <nlohmann/json.hpp>

#include "lib/args.h"

namespace nilora {

namespace {

// Follows the reader through the text, one frame per open object or array.
class DuplicateFinder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<JsonPath> found;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    Frame& f = stack_.back();
    f.key = k;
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
  bool value() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return true;
  }
  bool open(bool array) {
    stack_.push_back(Frame{array, 0, {}, {}});
    return true;
  }
  bool close() {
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
