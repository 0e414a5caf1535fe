// Words a page held when the harness ended, against the saves and deletes that
// came before the end: the newest words win at the next start, and a delete
// that was refused leaves the held words to be stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "clock/clock.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each case runs one harness on its own data folder, sends it drafts, saves or deletes, and ends
// it with a clean exit. A second harness on the same folder then reads the note or project back,
// and the stored text must equal the one the case names. The expected text is thus checked across
// a real process end, not from the memory of the first run.
class DraftsAtExit : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-drafts-exit-test-" + new_id());
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<Child> start(const fs::path& data) {
    return std::make_unique<Child>(
        std::vector<std::string>{NILORA_HARNESS_PATH, "--data-dir", data.string(), "--now", "2025-01-06T09:00:00"});
  }
  static json call(Child& c, const std::string& name, const json& args) { return harness_call(c, name, args); }
};

TEST_F(DraftsAtExit, TheNewestWordsAreThereAtTheNextStart) {
  using Calls = std::function<void(Child&, const std::string& id)>;
  // The title stays empty in each call, so the text alone tells which write won.
  auto note = [](const std::string& id, const std::string& text) {
    return json{{"id", id}, {"input", {{"title", ""}, {"text", text}}}};
  };
  // Takes args by value and returns the changed copy, so one base call can gain a seq, a version
  // or both. A key already present is overwritten.
  auto with = [](json args, std::initializer_list<std::pair<const char*, json>> more) {
    for (const auto& [k, v] : more) args[k] = v;
    return args;
  };
  // The same words go by two keys: a draft sends them as "note", while an update sends them as
  // "checkpoint", which is also where the snapshot is read.
  auto project_note = [](const std::string& id, int64_t version, const std::string& text) {
    return json{{"id", id}, {"version", version}, {"input", {{"name", "P"}, {"checkpoint", text}, {"nextStep", ""}}}};
  };
  struct Case {
    const char* name;
    bool project;  // a project's note, else a note's text
    Calls calls;
    std::string stored;
  };
  // A new note or project is accepted at version 1, so that is the version the saves pass. The seq
  // numbers order drafts against saves, whatever order the calls arrive in.
  const std::vector<Case> cases = {
      {"a save without a number after an older draft", false,
       [&](Child& c, const std::string& id) {
         call(c, "note_draft", with(note(id, "older words"), {{"seq", 1}}));
         EXPECT_TRUE(call(c, "note_save", with(note(id, "newest words, saved"), {{"version", 1}})).contains("ok"));
       },
       "newest words, saved"},
      {"a page's numbered save: older drafts go, a newer one stays", false,
       [&](Child& c, const std::string& id) {
         // Drafts 100 and 300 come before save 200, and draft 150 after it. 300 is above the save,
         // so its words win; 150 arrives last but is below both, so it must change nothing.
         call(c, "note_draft", with(note(id, "older words"), {{"seq", 100}}));
         call(c, "note_draft", with(note(id, "typed after the save"), {{"seq", 300}}));
         EXPECT_TRUE(
             call(c, "note_save", with(note(id, "saved words"), {{"version", 1}, {"seq", 200}})).contains("ok"));
         call(c, "note_draft", with(note(id, "late and older"), {{"seq", 150}}));
       },
       "typed after the save"},
      {"a page's numbered save after every draft", false,
       [&](Child& c, const std::string& id) {
         call(c, "note_draft", with(note(id, "older words"), {{"seq", 100}}));
         EXPECT_TRUE(
             call(c, "note_save", with(note(id, "saved words"), {{"version", 1}, {"seq", 200}})).contains("ok"));
         // With no draft above 200, the late 150 must not replace the saved words.
         call(c, "note_draft", with(note(id, "late and older"), {{"seq", 150}}));
       },
       "saved words"},
      {"a card's numbered save after an older draft", true,
       [&](Child& c, const std::string& id) {
         call(c, "work_project_draft", {{"id", id}, {"seq", 1}, {"note", "older note"}});
         EXPECT_TRUE(call(c, "work_project_update", with(project_note(id, 1, "newest note"), {{"seq", 2}})).contains("ok"));
       },
       "newest note"},
      {"a delete refused for a stale version", true,
       [&](Child& c, const std::string& id) {
         call(c, "work_project_draft", {{"id", id}, {"seq", 1}, {"note", "typed words"}});
         // The project is still at version 1, so 7 does not match and the delete must answer an
         // error.
         EXPECT_TRUE(call(c, "work_project_delete", {{"id", id}, {"version", 7}}).contains("error"));
       },
       "typed words"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The case's index names its folder, so no case sees another's database.
    const fs::path data = root / std::to_string(i);
    std::string id;
    {
      auto running = start(data);
      json made = c.project ? call(*running, "work_project_create", {{"name", "P"}})
                            : call(*running, "note_create", {{"input", {{"title", ""}, {"text", "first words"}}}});
      ASSERT_TRUE(made.contains("ok")) << made.dump();
      id = made["ok"]["id"];
      c.calls(*running, id);
      // The first process must be gone before the second starts, since a data folder admits one
      // process at a time.
      ASSERT_EQ(running->finish(), 0) << running->error_text();
    }
    auto again = start(data);
    if (c.project) {
      json snapshot = call(*again, "work_snapshot", {{"projectId", id}, {"completed", false}, {"offset", 0}});
      ASSERT_TRUE(snapshot.contains("ok")) << snapshot.dump();
      // This text equals no case's stored words, so a project absent from the snapshot fails the
      // comparison below and shows why.
      std::string checkpoint = "(no such project)";
      for (const auto& p : snapshot["ok"]["projects"])
        if (p["id"] == id) checkpoint = p["checkpoint"];
      EXPECT_EQ(checkpoint, c.stored);
    } else {
      json got = call(*again, "note_get", {{"id", id}});
      ASSERT_TRUE(got.contains("ok")) << got.dump();
      EXPECT_EQ(got["ok"]["text"], c.stored);
    }
    EXPECT_EQ(again->finish(), 0);
  }
}

}  // namespace
}  // namespace nilora::reliability
