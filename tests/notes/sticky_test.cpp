/*
 * Checks where sticky-note windows open, how they follow the stored notes, and what closing or
 * taking off does to a note. Placement and labels are tested as plain functions. The other tests
 * run commands or window events against fake desktop windows, then compare the stored note, the
 * window's state, the log of window calls and the change events. Reading the log or the events
 * also empties them, so tests drain them just before the step they measure.
 */
#include "desktop/window_events.h"
#include "notes/sticky.h"
#include "notes_fixture.h"

namespace nilora::testing {
namespace {

TEST(StickyPlacement, StoredPlaceOrCascadeOnThePetsMonitor) {
  const Monitor main{0, 0, 1920, 1040, 1.0};
  // Starts where the main monitor ends. Its scale multiplies widths and margins, but not stored
  // positions.
  const Monitor right{1920, 0, 2560, 1400, 1.5};
  const Monitor narrow{0, 0, 250, 800, 1.0};
  struct Case {
    const char* name;
    StickyPlace place;
    std::vector<Monitor> monitors;
    std::optional<Monitor> home;
    size_t open;
    std::optional<Point> want;
  };
  // Leaves the height at its default; these cases vary only position and width.
  auto at = [](std::optional<int32_t> x, std::optional<int32_t> y, std::optional<int32_t> w = std::nullopt) {
    StickyPlace p;
    p.x = x, p.y = y, p.w = w;
    return p;
  };
  // A new note sits 24 from the top right corner, and each further one steps 28 down and left,
  // starting over after six: the second is at 24 + 28 = 52. At scale 1.5 a width of 300 takes 450
  // pixels and the margin 36. In the narrow area x would be negative and is held at 0, while y is
  // 24 + 2 * 28 = 80. A stored place counts only if a point 16 below its top is on a monitor: 1023
  // + 16 is inside 1040, 1024 + 16 is not.
  const Case cases[] = {
      {"first note, scale 1", at({}, {}), {main}, main, 1, Point{1920 - 260 - 24, 24}},
      {"second note steps down and left", at({}, {}), {main}, main, 2, Point{1920 - 260 - 52, 52}},
      {"seventh note is back at the first place", at({}, {}), {main}, main, 7, Point{1920 - 260 - 24, 24}},
      {"scale 1.5 with a stored width of 300", at({}, {}, 300), {main, right}, right, 1,
       Point{1920 + 2560 - 450 - 36, 36}},
      {"narrow work area keeps the left edge", at({}, {}), {narrow}, narrow, 3, Point{0, 80}},
      {"stored place on a monitor", at(2000, 100), {main, right}, main, 1, Point{2000, 100}},
      {"probe point off every work area", at(1900, 10), {main}, main, 1, Point{1920 - 260 - 24, 24}},
      {"monitor gone", at(2000, 100), {main}, main, 1, Point{1920 - 260 - 24, 24}},
      {"only y stored", at({}, 100), {main}, main, 1, Point{1920 - 260 - 24, 24}},
      {"no monitor at all", at({}, {}), {}, std::nullopt, 1, std::nullopt},
      {"probe point just inside the bottom edge", at(0, 1023), {main}, main, 1, Point{0, 1023}},
      {"probe point on the bottom edge", at(0, 1024), {main}, main, 1, Point{1920 - 260 - 24, 24}},
  };
  for (const auto& c : cases) EXPECT_EQ(sticky_position(c.place, c.monitors, c.home, c.open), c.want) << c.name;
}

TEST(StickyPlacement, LabelsOnlyForHexIds) {
  EXPECT_EQ(sticky_label("0123456789abcdefABCDEF0123456789"), "sticky-0123456789abcdefABCDEF0123456789");
  // One digit short of the 32 an id needs.
  EXPECT_EQ(sticky_label("0123456789abcdef0123456789abcde"), std::nullopt);
  EXPECT_EQ(sticky_label("0123456789abcdef0123456789abcdeg"), std::nullopt);
  // Exactly 32 characters long, so it is the check of the characters that refuses it.
  EXPECT_EQ(sticky_label("../../0123456789abcdef0123456789"), std::nullopt);
}

class StickyNotes : public NotesApp {
 protected:
  FakeDesktopWindows& desk() { return app.fake.page_windows; }
  // Answers null when the note has no window; looking up a key in that gives null again, so a
  // comparison fails without a crash.
  json window(const std::string& id) {
    for (const auto& w : desk().to_json())
      if (w["label"] == "sticky-" + id) return w;
    return nullptr;
  }
};

TEST_F(StickyNotes, NewStickyNotesOpenFocusedInACascadeUpToEight) {
  const std::string first = sticky_new();
  auto spec = desk().spec_of("sticky-" + first);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->page, "sticky.html#" + first);
  EXPECT_EQ(spec->title, "Nilo sticky note");
  EXPECT_EQ(spec->width, 260);
  EXPECT_EQ(spec->height, 240);
  // The least height equals that of a collapsed note, so folding stays within the window's limits.
  EXPECT_EQ(spec->min_width, 180);
  EXPECT_EQ(spec->min_height, 40);
  EXPECT_TRUE(spec->on_top);
  EXPECT_TRUE(spec->focus);
  EXPECT_EQ(window(first)["position"], json({{"x", 1920 - 260 - 24}, {"y", 24}}));
  EXPECT_EQ(call("note_get", {{"id", first}})["color"], "yellow");
  // Seven more beside the first make eight, the limit that both ways of creating a sticky note
  // meet below.
  for (int i = 1; i < 8; ++i) sticky_new();
  (void)changes();
  EXPECT_EQ(call("note_sticky_new"), json({{"error", "Up to 8 sticky notes fit on the screen. Take one off first"}}));
  EXPECT_EQ(create("x", "y", {{"sticky", true}})["error"], "Up to 8 sticky notes fit on the screen. Take one off first");
  // The limit is applied before anything is stored: a refused note leaves neither a row nor a
  // change event.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM notes"), 8);
  EXPECT_TRUE(changes().empty());
  // A note already on the screen does not count against the limit again.
  EXPECT_EQ(call("note_sticky", {{"id", first}, {"on", true}})["sticky"], true);
}

TEST_F(StickyNotes, TakingOffDeletesOnlyBlankNotes) {
  const std::string blank = sticky_new();
  // Blank means no title and a text of nothing but white space, so this saved note still counts as
  // empty.
  call("note_save", {{"id", blank}, {"version", 1}, {"input", {{"title", ""}, {"text", " \t\n \n"}}}});
  const std::string worded = sticky_new();
  call("note_save", {{"id", worded}, {"version", 1}, {"input", {{"title", ""}, {"text", "x"}}}});
  call("note_set", {{"id", worded}, {"flags", {{"collapsed", true}}}});
  (void)changes();
  // The answer is null because the note itself is deleted with its window.
  EXPECT_EQ(call("note_sticky", {{"id", blank}, {"on", false}}), json(nullptr));
  EXPECT_EQ(call("note_get", {{"id", blank}}), json({{"error", "not found"}}));
  auto off = call("note_sticky", {{"id", worded}, {"on", false}});
  EXPECT_EQ(off["sticky"], false);
  EXPECT_EQ(off["stickyCollapsed"], false);
  // The save raised the version from 1 to 2; setting flags and taking the note off leave it alone.
  EXPECT_EQ(off["version"], 2);
  EXPECT_EQ(changes(), (std::vector<std::string>{"notes", "notes"}));
  EXPECT_TRUE(desk().labels_with_prefix("sticky-").empty());
}

TEST_F(StickyNotes, FlagsReachTheOpenWindowWithoutRemakingIt) {
  const std::string id = sticky_new();
  (void)desk().take_log();
  call("note_set", {{"id", id}, {"flags", {{"onTop", false}}}});
  call("note_set", {{"id", id}, {"flags", {{"collapsed", true}}}});
  call("note_set", {{"id", id}, {"flags", {{"collapsed", false}}}});
  // One call for each flag and no new window. Folding changes just the height, to 40, and
  // unfolding brings back 240.
  EXPECT_EQ(desk().take_log(), (std::vector<std::string>{"on-top sticky-" + id + " off", "resize sticky-" + id + " 260x40",
                                                         "resize sticky-" + id + " 260x240"}));
  EXPECT_EQ(window(id)["onTop"], false);

  // A note that is not sticky never touches a window, even one under its label.
  auto plain = create("plain", "");
  call("note_set", {{"id", plain["id"]}, {"flags", {{"collapsed", true}, {"onTop", false}}}});
  EXPECT_TRUE(desk().take_log().empty());

  // The flag is stored before the window is resized, so a failing window answers an error and the
  // note is collapsed all the same.
  desk().fail_on("resize");
  EXPECT_EQ(call("note_set", {{"id", id}, {"flags", {{"collapsed", true}}}}), json({{"error", "window error: resize refused"}}));
  EXPECT_EQ(call("note_get", {{"id", id}})["stickyCollapsed"], true);
}

TEST_F(StickyNotes, PlaceRecordingKeepsTheUnfoldedHeight) {
  const std::string id = sticky_new();
  const std::string label = "sticky-" + id;
  desk().move(label, 300, 200);
  desk().resize_physical(label, 320, 300);
  (void)changes();
  EXPECT_EQ(call("note_sticky_place", {{"id", id}}), json(nullptr));
  EXPECT_TRUE(changes().empty());
  call("note_set", {{"id", id}, {"flags", {{"collapsed", true}}}});
  // The window is now only as tall as its folded strip. Recording that height would lose the 300
  // that unfolding needs, so a collapsed note keeps its stored height.
  desk().resize_physical(label, 320, 40);
  call("note_sticky_place", {{"id", id}});
  auto place = load_sticky_place(app.conn(), id);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->x, 300);
  EXPECT_EQ(place->y, 200);
  EXPECT_EQ(place->w, 320);
  EXPECT_EQ(place->h, 300);
  call("note_set", {{"id", id}, {"flags", {{"collapsed", false}}}});
  EXPECT_EQ(window(id)["height"], 300);

  // A width of 119 is refused as out of range.
  desk().resize_physical(label, 119, 300);
  EXPECT_EQ(call("note_sticky_place", {{"id", id}}), json({{"error", "sticky place out of range"}}));
  // The width is still 119, yet the answer is null and no error: a minimized window's place is not
  // recorded at all.
  desk().set_minimized(label, true);
  EXPECT_EQ(call("note_sticky_place", {{"id", id}}), json(nullptr));
  EXPECT_EQ(call("note_sticky_place", {{"id", "not-an-id"}}), json(nullptr));
  // Neither placing nor folding raises the version, so a page that holds version 1 can still save
  // its words.
  EXPECT_EQ(call("note_get", {{"id", id}})["version"], 1);
}

TEST_F(StickyNotes, RestoreReopensTheEightOldestUnfocusedAtTheirPlace) {
  for (int i = 0; i < 10; ++i) {
    set_clock(("2025-01-06T09:0" + std::to_string(i)).c_str());
    auto n = create("n" + std::to_string(i), "");
    // Writing the rows directly gets past the limit of eight and opens no window. Each x, 100 + i,
    // tells later which note a window belongs to.
    app.conn().execute("UPDATE notes SET sticky = 1, sticky_x = ?2, sticky_y = 50 WHERE id = ?1",
                       n["id"].get<std::string>(), int64_t{100 + i}).value();
  }
  restore_sticky_windows(app.state());
  auto log = desk().take_log();
  ASSERT_EQ(log.size(), 8u);
  for (const auto& line : log) EXPECT_TRUE(line.ends_with(" unfocused")) << line;
  auto windows = desk().to_json();
  std::set<int> xs;
  for (const auto& w : windows) xs.insert(w["position"]["x"].get<int>());
  // Notes 0 to 7 are open; 108 and 109 belong to the two newest, which stay sticky in the database
  // without a window.
  EXPECT_EQ(xs, (std::set<int>{100, 101, 102, 103, 104, 105, 106, 107}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM notes WHERE sticky = 1"), 10);
}

TEST_F(StickyNotes, CloseRequestAsksThePageToSaveFirst) {
  const std::string id = sticky_new();
  const std::string label = "sticky-" + id;
  // The page stores the words typed in its last moments when asked.
  desk().set_page_answers(true, [&](const std::string&) {
    call("note_save", {{"id", id}, {"version", 1}, {"input", {{"title", ""}, {"text", "just typed"}}}});
  });
  // Tasks are collected instead of run, so the state between the close request and its work can be
  // looked at.
  std::vector<std::function<void()>> tasks;
  const bool prevented = on_window_event(app.state(), label, {WindowEvent::Kind::CloseRequested, 0, 0, std::nullopt},
                                         [&](std::function<void()> t) { tasks.push_back(std::move(t)); });
  EXPECT_TRUE(prevented);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_TRUE(desk().exists(label));  // stays until the task runs
  (void)changes();
  tasks[0]();
  // The words arrive before the note is judged; still blank, it would have been deleted.
  EXPECT_EQ(call("note_get", {{"id", id}})["text"], "just typed");
  EXPECT_EQ(call("note_get", {{"id", id}})["sticky"], false);
  EXPECT_FALSE(desk().exists(label));
  // One event comes from the page's save, the other from taking the note off.
  EXPECT_EQ(changes(), (std::vector<std::string>{"notes", "notes"}));
}

TEST_F(StickyNotes, OtherWindowEvents) {
  bool spawned = false;
  auto spawn = [&](std::function<void()>) { spawned = true; };
  // The anchor is the window's bottom edge: 500 + 340 = 840. Without a height, as in the next
  // event, y is taken as it is.
  EXPECT_FALSE(on_window_event(app.state(), "pet", {WindowEvent::Kind::Moved, 40, 500, 340}, spawn));
  EXPECT_EQ(**app.state().placement.current_anchor.lock(), (Anchor{40, 840}));
  EXPECT_FALSE(on_window_event(app.state(), "pet", {WindowEvent::Kind::Moved, 10, 20, std::nullopt}, spawn));
  EXPECT_EQ(**app.state().placement.current_anchor.lock(), (Anchor{10, 20}));
  // Only a sticky note's close is held back; the pet's goes ahead and starts no task.
  EXPECT_FALSE(on_window_event(app.state(), "pet", {WindowEvent::Kind::CloseRequested, 0, 0, std::nullopt}, spawn));
  EXPECT_FALSE(spawned);

  (void)desk().take_log();
  // When the settings window is gone, the pet is put on top again.
  EXPECT_FALSE(on_window_event(app.state(), "settings", {WindowEvent::Kind::Destroyed, 0, 0, std::nullopt}, spawn));
  EXPECT_EQ(desk().take_log(), std::vector<std::string>{"on-top pet on"});
  EXPECT_TRUE(app.fake.window_visibility.is_visible("pet"));
}

}  // namespace
}  // namespace nilora::testing
