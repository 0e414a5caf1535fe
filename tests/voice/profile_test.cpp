// profile_get and profile_set: the record, the checks and the change event.
#include <gtest/gtest.h>

#include "support/test_app.h"

namespace nilora {
namespace {

using json = nlohmann::json;

// Compares the dumped text and not the parsed values, so the order of the keys and the null of an
// unset name count too.
TEST(Profile, FreshDatabaseAnswersTheDefaults) {
  TestApp t;
  auto r = t.call("profile_get");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(),
            R"({"name":null,"personality":"buddy","chattiness":"normal","daysTogether":1,"foundingFriend":true})");
  EXPECT_EQ(t.count("SELECT count(*) FROM pet_progress"), 1);
  EXPECT_TRUE(t.fake.events.take().empty()) << "profile_get sends no event";
}

// A null name and the unknown key `extra` both pass, and words the patch leaves out keep their
// value. take() empties the event list, so the second count belongs to the empty patch alone.
TEST(Profile, SetAnswersAndAnnounces) {
  TestApp t;
  auto r = t.call("profile_set", {{"patch", {{"name", nullptr}, {"chattiness", "quiet"}, {"extra", 1}}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["chattiness"], "quiet");
  EXPECT_EQ((*r)["personality"], "buddy");
  auto events = t.fake.events.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "data://changed");
  EXPECT_EQ(events[0].payload, "profile");

  auto empty = t.call("profile_set", {{"patch", json::object()}});
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)["chattiness"], "quiet");
  EXPECT_EQ(t.fake.events.take().size(), 1u) << "an empty patch is announced too";
}

TEST(Profile, RefusedPatchesChangeNothing) {
  struct Case {
    json patch;
    std::string error;
  };
  // A name is refused whatever its text, the empty one included, and whatever valid word stands
  // beside it.
  const std::vector<Case> cases = {
      {{{"name", "Max"}}, "the name can't be changed"},
      {{{"name", ""}, {"personality", "coach"}}, "the name can't be changed"},
      {{{"personality", "Coach"}}, "unknown personality"},
      // Both words are checked before anything is written: the personality
      // does not change behind a refusal.
      {{{"personality", "coach"}, {"chattiness", "loud"}}, "unknown chattiness"},
      {{{"chattiness", "quiet"}, {"personality", "boss"}}, "unknown personality"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch.dump());
    // A new app for each case, so a word that one refused patch let through can't show up in the
    // next case.
    TestApp t;
    (void)t.call("profile_get");
    auto r = t.call("profile_set", {{"patch", c.patch}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    auto now = t.call("profile_get");
    EXPECT_EQ((*now)["personality"], "buddy");
    EXPECT_EQ((*now)["chattiness"], "normal");
    EXPECT_EQ((*now)["name"], nullptr);
    EXPECT_TRUE(t.fake.events.take().empty());
  }
}

// A patch that is no object, or a field of the wrong type, fails while the arguments are read. The
// error then names the argument and the command, unlike the short refusals of a well-formed patch.
TEST(Profile, ArgumentReaderRefusals) {
  TestApp t;
  for (const json& patch : {json(5), json{{"personality", 3}}, json{{"name", 1}}}) {
    auto r = t.call("profile_set", {{"patch", patch}});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("invalid args `patch` for command `profile_set`"), std::string::npos) << r.error();
  }
}

// With the row gone, a set still succeeds: the answer holds the patched word, and the days
// together start at 1 again.
TEST(Profile, MissingRowIsMadeAgain) {
  TestApp t;
  t.exec("DELETE FROM pet_progress");
  auto r = t.call("profile_set", {{"patch", {{"personality", "savage"}}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["personality"], "savage");
  EXPECT_EQ((*r)["daysTogether"], 1);
}

}  // namespace
}  // namespace nilora
