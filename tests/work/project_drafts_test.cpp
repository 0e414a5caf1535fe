// The note of a project card that its page holds and has not stored: the
// newest is kept whatever order the calls run in, the card's save of the same
// note lets it go, and the way out stores what is left as the card would.

#include "work/drafts.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

TEST(ProjectNoteDrafts, TheNewestNoteOfEachProjectIsStoredOnTheWayOutAndNothingElse) {
  TestApp app;
  auto call = [&](const std::string& name, json args) {
    auto r = app.call(name, std::move(args));
    return r ? json::parse(r->dump()) : json{{"error", r.error()}};
  };
  auto project = [&](const std::string& name) { return call("work_project_create", {{"name", name}})["id"].get<std::string>(); };
  auto draft = [&](const std::string& id, int64_t seq, const std::string& note) {
    return call("work_project_draft", {{"id", id}, {"seq", seq}, {"note", note}});
  };
  const std::string a = project("A"), b = project("B"), gone = project("C");

  EXPECT_EQ(draft(a, 20, "newest"), json(nullptr));
  draft(a, 10, "older");
  draft(b, 30, "saved by the card");
  EXPECT_EQ(call("work_project_update", {{"id", b}, {"version", 1},
                                         {"input", {{"name", "B"}, {"checkpoint", "saved by the card"}, {"nextStep", ""}}}})["version"],
            2);
  draft(b, 25, "older than the save");
  draft(gone, 5, "never");
  call("work_project_delete", {{"id", gone}, {"version", 1}});
  EXPECT_EQ(call("work_project_draft", {{"id", a}, {"seq", 40}})["error"],
            "command work_project_draft missing required key note")
      << "arguments are read as any command's";

  store_project_note_drafts(app.state(), app.state().project_note_drafts);
  // The stored checkpoint, or "gone".
  auto stored = [&](const std::string& id) -> std::string {
    auto st = app.conn().prepare("SELECT checkpoint FROM work_projects WHERE id = ?1 AND deleted_at IS NULL");
    EXPECT_TRUE(st && st->bind(1, id));
    auto row = st->step();
    return row && *row ? st->text(0) : "gone";
  };
  EXPECT_EQ(stored(a), "newest");
  EXPECT_EQ(stored(b), "saved by the card");
  EXPECT_EQ(stored(gone), "gone");
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM work_projects WHERE name = 'A' AND version = 2"), 1);
}

}  // namespace
}  // namespace nilora::testing
