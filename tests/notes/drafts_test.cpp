// Words a page holds and has not stored: the newest draft of a note is kept
// whatever order the calls run in, a save of the same words lets it go, and
// the way out stores what is left as a save would.

#include "notes/drafts.h"

#include "notes_fixture.h"

namespace nilora::testing {
namespace {

using NoteDraftsTest = NotesApp;

json draft(const std::string& id, int64_t seq, const std::string& text, const std::string& title = "") {
  return {{"id", id}, {"seq", seq}, {"input", {{"title", title}, {"text", text}}}};
}

TEST_F(NoteDraftsTest, TheNewestDraftOfEachNoteIsStoredOnTheWayOutAndNothingElse) {
  const std::string a = create("A", "stored a")["id"];
  const std::string b = create("B", "stored b")["id"];
  const std::string c = create("C", "stored c")["id"];
  const std::string gone = create("D", "stored d")["id"];
  (void)changes();

  // Out of order: the older words arrive last and are refused.
  EXPECT_EQ(call("note_draft", draft(a, 20, "newest a", "A")), json(nullptr));
  EXPECT_EQ(call("note_draft", draft(a, 10, "older a", "A")), json(nullptr));
  // Saved meanwhile with the same words: nothing left to store, and an older
  // draft arriving after the save is still refused.
  call("note_draft", draft(b, 30, "typed b  ", "B"));
  EXPECT_EQ(call("note_save", {{"id", b}, {"version", 1}, {"input", {{"title", "B"}, {"text", "typed b"}}}})["version"], 2);
  call("note_draft", draft(b, 25, "older b", "B"));
  // Words the note already has.
  call("note_draft", draft(c, 5, "stored c", "C"));
  // A note deleted after its draft.
  call("note_draft", draft(gone, 5, "never", "D"));
  call("note_delete", {{"id", gone}});
  // A draft for no note at all.
  call("note_draft", draft("no-such-note", 5, "nothing"));
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM notes WHERE text = 'newest a'"), 0) << "a draft is memory only";
  (void)changes();

  store_note_drafts(app.state(), app.state().note_drafts);
  auto got = [&](const std::string& id) { return call("note_get", {{"id", id}}); };
  EXPECT_EQ(got(a)["text"], "newest a");
  EXPECT_EQ(got(a)["version"], 2);
  EXPECT_EQ(got(b)["text"], "typed b");
  EXPECT_EQ(got(b)["version"], 2);
  EXPECT_EQ(got(c)["version"], 1);
  EXPECT_EQ(got(gone)["error"], "not found");
  EXPECT_EQ(changes(), std::vector<std::string>{"notes"});

  // Stored once: a second way out finds nothing.
  store_note_drafts(app.state(), app.state().note_drafts);
  EXPECT_EQ(got(a)["version"], 2);
  EXPECT_TRUE(changes().empty());
}

}  // namespace
}  // namespace nilora::testing
