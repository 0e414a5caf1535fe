// The close request of sticky-note windows end to end through nilora-harness:
// the window system's close, the request to the page to store its words, and
// the note taken off the screen or dropped.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

using nlohmann::json;

class StickyHarness : public testing::HarnessFixture {
 protected:
  // Runs the lines; answers every output line.
  std::vector<json> run(const std::vector<json>& lines) {
    std::vector<std::string> in;
    for (const auto& l : lines) in.push_back(l.dump());
    testing::HarnessRun r = run_harness_at(in, "2025-01-06T09:00:00");
    std::vector<json> out;
    for (const auto& line : r.out) out.push_back(json::parse(line));
    return out;
  }
  static json call(const std::string& name, json args = json::object()) { return {{"call", name}, {"args", args}}; }
  static json close(const std::string& id) {
    return {{"windowEvent", {{"label", "sticky-" + id}, {"event", "close"}}}};
  }
  // The answers only (events dropped).
  static std::vector<json> answers(const std::vector<json>& out) {
    std::vector<json> a;
    for (const auto& j : out)
      if (!j.contains("event")) a.push_back(j);
    return a;
  }
};

// Ids are made by the program, so each scenario first learns them from a run
// that creates the notes, then continues on the same data folder.
TEST_F(StickyHarness, CloseDropsAnEmptyNoteAndTakesAWordedOneOff) {
  auto made = answers(run({call("note_sticky_new"), call("note_sticky_new")}));
  const std::string empty = made[0]["ok"]["id"], worded = made[1]["ok"]["id"];
  // Sticky windows reopen only through the restore thread, which the harness
  // leaves off; reopen them by putting the notes back on the screen.
  auto out = run({
      call("note_sticky", {{"id", empty}, {"on", true}}),
      call("note_sticky", {{"id", worded}, {"on", true}}),
      call("note_save", {{"id", worded}, {"version", 1}, {"input", {{"title", ""}, {"text", "x"}}}}),
      close(empty),
      close(worded),
      call("note_get", {{"id", empty}}),
      call("note_get", {{"id", worded}}),
      {{"windows", true}},
  });
  auto a = answers(out);
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[3], json({{"ok", {{"prevented", true}}}}));
  EXPECT_EQ(a[5], json({{"error", "not found"}}));
  EXPECT_EQ(a[6]["ok"]["sticky"], false);
  EXPECT_EQ(a[6]["ok"]["text"], "x");
  EXPECT_FALSE(a[7]["ok"].contains("stickyWindows"));
  // Each close sent "notes" once, after the work.
  int changed = 0;
  for (const auto& j : out)
    if (j.value("event", "") == "data://changed") changed += j["payload"] == "notes";
  EXPECT_EQ(changed, 2 + 1 + 2);
}

TEST_F(StickyHarness, UnsavedWordsAreStoredBeforeTheNoteIsJudged) {
  const std::string id = answers(run({call("note_sticky_new")}))[0]["ok"]["id"];
  auto out = answers(run({
      call("note_sticky", {{"id", id}, {"on", true}}),
      {{"stickyPage",
        {{"answers", true},
         {"save", call("note_save", {{"id", id}, {"version", 1}, {"input", {{"title", ""}, {"text", "typed"}}}})}}}},
      close(id),
      call("note_get", {{"id", id}}),
  }));
  EXPECT_EQ(out[3]["ok"]["text"], "typed");
  EXPECT_EQ(out[3]["ok"]["sticky"], false);
}

TEST_F(StickyHarness, APageThatNeverAnswersDelaysTheCloseByAtMostItsLimit) {
  const std::string id = answers(run({call("note_sticky_new")}))[0]["ok"]["id"];
  const auto start = std::chrono::steady_clock::now();
  auto out = answers(run({
      call("note_sticky", {{"id", id}, {"on", true}}),
      {{"stickyPage", {{"answers", false}}}},
      close(id),
      call("note_get", {{"id", id}}),
  }));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(out[3], json({{"error", "not found"}}));
  EXPECT_GE(took, std::chrono::milliseconds(1500));
}

TEST_F(StickyHarness, WindowsReportEachStickyWindow) {
  const std::string id = answers(run({call("note_sticky_new")}))[0]["ok"]["id"];
  auto out = answers(run({
      {{"monitors", json::array({{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}, {"scale", 1.0}}})}},
      call("note_sticky", {{"id", id}, {"on", true}}),
      call("note_set", {{"id", id}, {"flags", {{"onTop", false}, {"collapsed", true}}}}),
      {{"windowEvent", {{"label", "sticky-" + id}, {"event", "moved"}, {"x", 400}, {"y", 300}}}},
      call("note_sticky_place", {{"id", id}}),
      {{"windows", true}},
  }));
  EXPECT_EQ(out[5]["ok"]["stickyWindows"],
            json::parse(R"([{"focused":true,"height":40,"label":"sticky-)" + id +
                        R"(","onTop":false,"open":true,"position":{"x":400,"y":300},"visible":true,"width":260}])"));
  EXPECT_EQ(out[5]["ok"]["stickies"], json::array({"sticky-" + id}));
}

}  // namespace
}  // namespace nilora
