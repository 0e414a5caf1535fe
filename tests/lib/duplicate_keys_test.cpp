// Keys given twice in a call's arguments, found in the text.
#include "lib/duplicate_keys.h"

#include <gtest/gtest.h>

#include "lib/args.h"

namespace nilora {
namespace {

std::string invalid(const std::string& key) { return invalid_arg_text("cmd", key, ""); }

TEST(DuplicateKeys, FoundWhereverTheyAreAndNamedByTheirArgument) {
  struct Case {
    const char* text;
    std::vector<JsonPath> found;
    std::optional<std::string> failure;
  };
  const std::vector<Case> cases = {
      {R"({"patch":{"name":null,"chattiness":"quiet"}})", {}, std::nullopt},
      {R"({"patch":{"a":1,"a":2}})", {{"patch", "a"}}, invalid("patch") + "duplicate field `a`"},
      // The same key in two different objects is no duplicate.
      {R"({"x":{"a":1},"y":{"a":2},"a":[{"a":1},{"a":2}]})", {}, std::nullopt},
      // Inside a list, the path names the position.
      {R"({"items":[1,{"k":1},{"k":1,"k":2}]})", {{"items", "2", "k"}}, invalid("items") + "duplicate field `k`"},
      {R"({"o":{"p":{"q":[],"q":{}}}})", {{"o", "p", "q"}}, invalid("o") + "duplicate field `q`"},
      // A whole argument given twice keeps its last value, as the parsed payload does.
      {R"({"patch":{},"patch":{"a":1}})", {{"patch"}}, std::nullopt},
      {R"({"patch":{"a":1,"a":2)", {}, std::nullopt},
      {"not json", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto found = duplicate_keys(c.text);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(duplicate_field_failure("cmd", found), c.failure);
  }
}

}  // namespace
}  // namespace nilora
