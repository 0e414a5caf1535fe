/*
 * Checks the label patterns on their own, then the grants built on them for every operation the
 * program lists. Labels of real windows are tried against granted and unknown operations, and
 * near-miss labels must be refused everything.
 */
#include "framework_permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace nilora::shell {
namespace {

TEST(FrameworkPermissions, LabelPatterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  // In "*-a*b" against "x-aba" the "b" first matches the label's "b", but an "a" is left over; the
  // second star then takes the rest, leaving the pattern's "b" unmatched.
  const Case cases[] = {
      {"pet", "pet", true},
      {"pet", "pets", false},
      {"pet", "Pet", false},
      {"sticky-*", "sticky-", true},
      {"sticky-*", "sticky-0123456789abcdef0123456789abcdef", true},
      {"sticky-*", "sticky", false},
      {"sticky-*", "xsticky-1", false},
      {"*-a*b", "x-aab", true},
      {"*-a*b", "x-aba", false},
      {"*", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(label_matches(c.pattern, c.label), c.match) << c.pattern << " " << c.label;
}

TEST(FrameworkPermissions, EveryOwnWindowMayListenAndDragButNothingElse) {
  const std::string sticky = "sticky-" + std::string(32, 'a');
  for (const std::string& label : {std::string("pet"), std::string("settings"), sticky}) {
    for (auto op : framework_operations()) {
      // Two operations belong to one kind of window each; an operation added to the grants is
      // expected to be open to all three labels unless it is named here.
      const bool own = op == "window.close" ? label == sticky : op == "window.give_focus_back" ? label == "pet" : true;
      EXPECT_EQ(framework_allowed(op, label), own) << op << " " << label;
    }
    for (const char* op : {"window.hide", "window.show", "window.set_size", "window.set_position", ""})
      EXPECT_FALSE(framework_allowed(op, label)) << op << " " << label;
  }
  for (const char* label : {"workspace", "", "sticky", "pet-2"})
    for (auto op : framework_operations()) EXPECT_FALSE(framework_allowed(op, label)) << op << " " << label;
}

}  // namespace
}  // namespace nilora::shell
