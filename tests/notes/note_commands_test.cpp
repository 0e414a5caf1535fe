/*
 * Checks how note titles, texts and reminder words are cleaned, then how the note commands answer,
 * fail and store. The cleaning tests run tables of input straight through the functions. The
 * command tests go through the app and compare the answer with the database rows and the change
 * events sent. `changes()` hands over the events since its last call and empties the list, so a
 * discarded call marks where the next check begins counting.
 */
#include "lib/text.h"
#include "notes/note.h"
#include "notes_fixture.h"

namespace nilora::testing {
namespace {

// Titles turn each run of white space, Unicode spaces and line breaks included, into one space and
// lose it at both ends. Texts lose blank lines at the start and white space at the end, but the
// first worded line keeps its indent.
TEST(NoteCleaning, TitlesCollapseAndTextsKeepTheirIndent) {
  struct Case {
    std::string raw;
    bool title;
    std::string out;  // or the error text after "!"
  };
  // The limits are 200 and 20,000 characters, measured after cleaning, so a full title with spaces
  // around it passes. They count characters, not bytes: 199 letters and one emoji make 200
  // characters in 203 bytes.
  const std::string t200(200, 'a');
  const std::string t20k(20'000, 'b');
  const Case cases[] = {
      {"  Plan\t\tfor\n Monday  ", true, "Plan for Monday"},
      {"   ", true, ""},
      {"a\u00A0\u2003b\u2028c", true, "a b c"},
      {t200, true, t200},
      {"  " + t200 + "  \n", true, t200},
      {t200 + "b", true, "!The title is too long"},
      {std::string(199, 'x') + "\U0001F600", true, std::string(199, 'x') + "\U0001F600"},
      {"\r\n\n  - [ ] milk  \n\n", false, "  - [ ] milk"},
      {"\tindented\n\u00A0\u3000", false, "\tindented"},
      {" \n\n", false, ""},
      {t20k + "   \n", false, t20k},
      {std::string(19'999, 'c') + "\U0001F600", false, std::string(19'999, 'c') + "\U0001F600"},
      {t20k + "x", false, "!The note is too long"},
  };
  for (const auto& c : cases) {
    auto r = c.title ? clean_note_title(c.raw) : clean_note_text(c.raw);
    if (c.out.starts_with("!")) {
      // An assertion rather than an expectation, because the next line reads the error, which
      // exists only on failure. The other branch guards the value in the same way.
      ASSERT_FALSE(r) << c.raw.substr(0, 40);
      EXPECT_EQ(r.error().message(), c.out.substr(1));
    } else {
      ASSERT_TRUE(r) << c.raw.substr(0, 40);
      EXPECT_EQ(*r, c.out);
    }
  }
}

// A title wins over the text. Without one, list marks and boxes are stripped and lines left empty
// are skipped; "Note" stands in when no line has words. The result is cut to 200 characters, so
// 199 letters and two emoji keep one whole emoji.
TEST(NoteCleaning, ReminderTextComesFromTheTitleOrTheFirstWordedLine) {
  struct Case {
    std::string title, text, out;
  };
  const Case cases[] = {
      {"Call the bank", "- [ ] something else", "Call the bank"},
      {"", "\n  - [x] Buy milk\nmore", "Buy milk"},
      {"", "\r\n* [ ] \n-  \n[X]   \n- [ ] \n", "Note"},
      {"", "- [ ]", "[ ]"},  // a box without its space stays
      {"", "", "Note"},
      {"", "1. first step", "1. first step"},
      {"", "  [ ] water   the plants  ", "water   the plants  "},
      {"", std::string(300, 'z'), std::string(200, 'z')},
      {"", std::string(199, 'z') + "\U0001F600\U0001F600", std::string(199, 'z') + "\U0001F600"},
  };
  for (const auto& c : cases) {
    // The record is filled directly, without the cleaning step, so a text can still end in spaces
    // here. They stay in the result; the indent does not.
    NoteRecord n;
    n.title = c.title;
    n.text = c.text;
    EXPECT_EQ(note_reminder_text(n), c.out) << c.text;
  }
}

class NoteCommands : public NotesApp {};

TEST_F(NoteCommands, CreateAnswersTheRecordInItsKeyOrderAndSendsNotes) {
  auto r = app.call("note_create", {{"input", {{"title", " Plan "}, {"text", "x"}}}});
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> keys;
  for (auto& [k, v] : r->items()) keys.push_back(k);
  // This order is not alphabetical, so the check also relies on the JSON type keeping the order in
  // which keys were added.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "text", "color", "pinned", "projectId", "reminderId",
                                            "reminderDue", "sticky", "stickyOnTop", "stickyCollapsed", "version",
                                            "createdAt", "editedAt", "deletedAt"}));
  EXPECT_EQ((*r)["title"], "Plan");
  EXPECT_EQ((*r)["color"], "plain");
  EXPECT_EQ((*r)["version"], 1);
  EXPECT_EQ((*r)["createdAt"], "2025-01-06T09:00:00.000Z");
  EXPECT_EQ((*r)["editedAt"], (*r)["createdAt"]);
  EXPECT_EQ(changes(), std::vector<std::string>{"notes"});
}

// The early cases hold several mistakes at once, and the expected error shows which check comes
// first: title, text, color, then project. An empty project id is looked up like any other and
// does not mean "no project".
TEST_F(NoteCommands, BadArgumentsFailInOrderBeforeAnythingIsWritten) {
  struct Case {
    json args;
    std::string error;
  };
  const std::string long_title(201, 't');
  const std::string long_text(20'001, 'x');
  const Case cases[] = {
      {{{"input", {{"title", long_title}, {"text", long_text}}}, {"color", "Yellow"}}, "The title is too long"},
      {{{"input", {{"title", "a"}, {"text", long_text}}}, {"color", "Yellow"}}, "The note is too long"},
      {{{"input", {{"title", "a"}, {"text", "b"}, {"projectId", "gone"}}}, {"color", "Yellow"}}, "Unknown note color"},
      {{{"input", {{"title", "a"}, {"text", "b"}, {"projectId", ""}}}}, "That project no longer exists"},
      {{{"input", {{"title", "a"}, {"text", "b"}, {"extra", 1}}}},
       "invalid args `input` for command `note_create`: unknown field `extra`, expected one of `title`, `text`, "
       "`projectId`"},
      {{{"input", {{"title", "a"}}}}, "invalid args `input` for command `note_create`: missing field `text`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("note_create", c.args), json({{"error", c.error}})) << c.args.dump();
  }
  // None of the failed calls may leave a row or send a change event.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM notes"), 0);
  EXPECT_TRUE(changes().empty());
}

TEST_F(NoteCommands, SaveIsGuardedByTheVersionAndFlagsNeverMoveIt) {
  auto note = create("Plan", "one");
  const std::string id = note["id"];
  set_clock("2025-01-06T09:05");
  // The words are the same as before, yet the save still raises the version from 1 to 2 and moves
  // the edit time.
  auto saved = call("note_save", {{"id", id}, {"version", 1}, {"input", {{"title", "Plan"}, {"text", "one"}}}});
  EXPECT_EQ(saved["version"], 2);
  EXPECT_EQ(saved["editedAt"], "2025-01-06T09:05:00.000Z");
  // The same old version again is a conflict and changes nothing.
  EXPECT_EQ(call("note_save", {{"id", id}, {"version", 1}, {"input", {{"title", "Other"}, {"text", "two"}}}}),
            json({{"error", "This note changed. Refresh and try again"}}));
  EXPECT_EQ(call("note_get", {{"id", id}})["title"], "Plan");

  set_clock("2025-01-06T09:10");
  (void)changes();
  // The clock now reads 09:10, but a flag change leaves both the version and the 09:05 edit time
  // alone.
  auto pinned = call("note_set", {{"id", id}, {"flags", {{"pinned", true}}}});
  EXPECT_EQ(pinned["version"], 2);
  EXPECT_EQ(pinned["pinned"], true);
  EXPECT_EQ(pinned["editedAt"], "2025-01-06T09:05:00.000Z");
  // Empty flags are accepted and still send a change, which is why two events are expected next.
  EXPECT_EQ(call("note_set", {{"id", id}, {"flags", json::object()}})["version"], 2);
  EXPECT_EQ(changes(), (std::vector<std::string>{"notes", "notes"}));
  // Version 2 still matches after the flag changes, so pinning a note does not make an open
  // editor's next save a conflict.
  EXPECT_EQ(call("note_save", {{"id", id}, {"version", 2}, {"input", {{"title", "Plan"}, {"text", "three"}}}})["version"], 3);

  EXPECT_EQ(call("note_set", {{"id", id}, {"flags", {{"color", "Yellow"}}}}), json({{"error", "Unknown note color"}}));
  EXPECT_EQ(call("note_set", {{"id", "nope"}, {"flags", {{"color", "sky"}}}}), json({{"error", "not found"}}));
  EXPECT_EQ(call("note_save", {{"id", "nope"}, {"version", 1}, {"input", {{"title", ""}, {"text", ""}}}}),
            json({{"error", "not found"}}));
}

TEST_F(NoteCommands, CaptureDuplicateAndDelete) {
  EXPECT_EQ(call("note_capture", {{"text", " \n\t \r\n"}}), json({{"error", "text is empty"}}));
  // The spaces are the indent of the first worded line, so they count towards the limit: 20,002
  // characters in all.
  EXPECT_EQ(call("note_capture", {{"text", std::string(20'001, ' ') + "x"}}), json({{"error", "The note is too long"}}));
  auto quick = call("note_capture", {{"text", "\n  buy milk \n"}});
  EXPECT_EQ(quick["title"], "");
  EXPECT_EQ(quick["text"], "  buy milk");

  // The title is exactly 200 characters (150 + 1 + 49). " copy" takes 5, so the copy keeps the
  // first 195, which leaves 44 of the 49 b's.
  auto long_title = create(std::string(150, 'a') + " " + std::string(49, 'b'), "t", {{"color", "sky"}});
  auto copy = call("note_duplicate", {{"id", long_title["id"]}});
  EXPECT_EQ(copy["title"], std::string(150, 'a') + " " + std::string(44, 'b') + " copy");
  EXPECT_EQ(utf8_length(copy["title"].get<std::string>()), 200u);
  EXPECT_EQ(copy["color"], "sky");
  // A cut that ends in a space leaves one space before "copy".
  auto spaced = create(std::string(194, 'a') + " b", "");
  // The title has 196 characters; its first 195 end in a space, which is dropped before " copy" is
  // added, giving 199.
  EXPECT_EQ(call("note_duplicate", {{"id", spaced["id"]}})["title"], std::string(194, 'a') + " copy");
  // An empty title stays empty instead of becoming "copy".
  EXPECT_EQ(call("note_duplicate", {{"id", quick["id"]}})["title"], "");

  const std::string sticky = sticky_new();
  call("note_set", {{"id", sticky}, {"flags", {{"pinned", true}}}});
  // Color carries over to a copy, but the pinned and sticky flags do not.
  auto sticky_copy = call("note_duplicate", {{"id", sticky}});
  EXPECT_EQ(sticky_copy["sticky"], false);
  EXPECT_EQ(sticky_copy["pinned"], false);

  // The tag and its link are written by SQL so that the delete has a link row to remove along with
  // the note and its window.
  app.conn().execute("INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t', 'x', 'a', 'a')").value();
  app.conn()
      .execute("INSERT INTO note_tags (id, note_id, tag_id, created_at, updated_at) VALUES ('l', ?1, 't', 'a', 'a')",
               sticky)
      .value();
  (void)changes();
  EXPECT_EQ(call("note_delete", {{"id", sticky}}), json(nullptr));
  EXPECT_EQ(changes(), std::vector<std::string>{"notes"});
  EXPECT_FALSE(app.fake.page_windows.exists("sticky-" + sticky));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM note_tags"), 0);
  EXPECT_EQ(call("note_delete", {{"id", sticky}}), json({{"error", "not found"}}));
  EXPECT_TRUE(changes().empty());
}

TEST_F(NoteCommands, RemindersAreReplacedInOneTransaction) {
  auto note = create("", "\n  - [x] Buy milk\n");
  const std::string id = note["id"];
  (void)changes();
  // The note has no title, so the reminder takes its words from the text, without the list mark
  // and box.
  auto first = call("note_remind", {{"id", id}, {"due", "2025-01-06T10:00"}});
  EXPECT_EQ(first["reminderDue"], "2025-01-06T10:00");
  EXPECT_EQ(changes(), (std::vector<std::string>{"reminders", "notes"}));
  EXPECT_EQ(app.conn().query_int64("SELECT COUNT(*) FROM reminders WHERE text = 'Buy milk'")->value(), 1);

  auto second = call("note_remind", {{"id", id}, {"due", "2025-01-06T11:00"}});
  // Setting a new time makes a new reminder and removes the pending one, so the id differs while
  // the count stays 1.
  EXPECT_NE(second["reminderId"], first["reminderId"]);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM reminders"), 1);

  // A time in the past fails and keeps the old reminder and link.
  EXPECT_EQ(call("note_remind", {{"id", id}, {"due", "2025-01-06T08:00"}}),
            json({{"error", "that time has already passed"}}));
  EXPECT_EQ(call("note_get", {{"id", id}})["reminderId"], second["reminderId"]);
  EXPECT_EQ(call("note_remind", {{"id", id}, {"due", "soon"}})["error"],
            "invalid args `due` for command `note_remind`: expected YYYY-MM-DDTHH:MM");

  // A done reminder is kept when a new one is set, and only unlinked when cleared.
  app.conn().execute("UPDATE reminders SET status = 'done' WHERE id = ?1", second["reminderId"].get<std::string>()).value();
  auto third = call("note_remind", {{"id", id}, {"due", "2025-01-06T12:00"}});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM reminders"), 2);
  (void)changes();
  auto cleared = call("note_unremind", {{"id", id}});
  EXPECT_EQ(cleared["reminderId"], nullptr);
  // Clearing deletes the pending third reminder; the row left is the done one.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM reminders"), 1);
  // Clearing again succeeds with nothing linked and still sends both events. The version is still
  // 1, so no reminder change has moved it.
  EXPECT_EQ(call("note_unremind", {{"id", id}})["version"], 1);
  EXPECT_EQ(changes(), (std::vector<std::string>{"reminders", "notes", "reminders", "notes"}));

  // A reminder that never was, was deleted for good or is marked deleted is
  // not found, like any other missing row.
  const std::string soft_deleted = second["reminderId"].get<std::string>();
  app.conn().execute("UPDATE reminders SET deleted_at = '2025-01-01T00:00:00Z' WHERE id = ?1", soft_deleted).value();
  // In turn: an id never used, the reminder deleted by the first clear, and the done one just
  // marked deleted.
  for (const std::string& reminder : {std::string("missing"), third["reminderId"].get<std::string>(), soft_deleted})
    EXPECT_EQ(call("note_link", {{"id", id}, {"reminderId", reminder}})["error"], "not found") << reminder;
  // A null reminder means unlink, but the note itself must still exist.
  EXPECT_EQ(call("note_link", {{"id", "no-such-note"}, {"reminderId", nullptr}})["error"], "not found");
  EXPECT_EQ(call("note_link", {{"id", id}, {"reminderId", nullptr}})["reminderId"], nullptr);
}

}  // namespace
}  // namespace nilora::testing
