// The workspace window, the tray menu's actions and the global-shortcut
// handler, on the recording platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/feature_parts.h"
#include "desktop/shortcuts.h"
#include "desktop/tray.h"
#include "desktop/workspace.h"
#include "notes/note.h"
#include "storage/settings/native.h"
#include "storage/settings/prefs.h"
#include "support/test_app.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

// Sizes are in logical units: the monitor is divided by its scale first, then the width is the
// lesser of 1180 and 92 %, and the height the lesser of 800 and 90 %. For 1280 by 680 at 1.25 that
// is 1024 by 544, giving 942.08 by 489.6. Without a monitor the full 1180 by 800 is used.
TEST(WorkspaceSize, FromThePetsMonitor) {
  struct Case {
    std::optional<Monitor> monitor;
    WorkspaceSize want;
  };
  const Case cases[] = {
      {Monitor{0, 0, 1920, 1040, 1.0}, {1180, 800}},
      {Monitor{0, 0, 1366, 728, 1.0}, {1180, 655.2}},
      {Monitor{0, 0, 1280, 680, 1.25}, {942.08, 489.6}},
      {Monitor{0, 0, 2560, 1400, 2.0}, {1177.6, 630}},
      {std::nullopt, {1180, 800}},
      // 92 % and 90 % of a small screen would be smaller than the least size.
      {Monitor{0, 0, 640, 400, 1.0}, {640, 440}},
  };
  for (const auto& c : cases) {
    const WorkspaceSize got = workspace_size(c.monitor);
    EXPECT_NEAR(got.width, c.want.width, 1e-9);
    EXPECT_NEAR(got.height, c.want.height, 1e-9);
  }
}

// The two functions treat a bad word differently: workspace_page falls back to "today", while
// workspace_command_page gives no page, so its caller can refuse. Both match exactly, so capitals,
// a trailing space or a newline make a word unknown.
TEST(WorkspacePages, NineWordsForTheWindowEightForTheCommand) {
  for (const char* page : {"today", "tasks", "notes", "review", "report", "breaks", "general", "projects", "reminders"})
    EXPECT_EQ(workspace_page(page), page);
  for (const char* other : {"Notes", "", "settings", "today ", "shortcuts", "general\n"})
    EXPECT_EQ(workspace_page(other), "today") << other;
  // A page the window has, but one that the command does not accept.
  EXPECT_FALSE(workspace_command_page("general"));
  EXPECT_FALSE(workspace_command_page("Today"));
  for (const char* page : {"today", "tasks", "projects", "notes", "review", "reminders", "report", "breaks"})
    EXPECT_TRUE(workspace_command_page(page)) << page;
}

// Runs the app's commands, menu handler and shortcut handler over the fake platform. Effects on
// windows are read back from desk(), and what the handlers ask of the program itself is read from
// requests.
class Shell : public ::testing::Test {
 protected:
  TestApp app;
  FakeDesktopWindows& desk() { return app.fake.page_windows; }

  // A failure comes back as an object with an "error" key, so tests compare success and failure
  // the same way. A success goes through text to become a plain json value.
  json call(const std::string& name, json args = json::object()) {
    auto r = app.call(name, std::move(args));
    if (!r) return json{{"error", r.error()}};
    return json::parse(r->dump());
  }
  json workspace() { return desk().workspace_json(); }
  ShellActions actions() {
    ShellActions a;
    a.quiet = quiet_hooks(app.state());
    a.quit = [this] { requests.push_back("quit"); };
    a.reset_pet = [this] { requests.push_back("reset"); };
    // The task runs at once on the calling thread, so its effects are complete when menu() or
    // press() returns. The "spawn" entry shows that the handler handed the work over instead of
    // doing it directly.
    a.spawn = [this](std::function<void()> task) {
      requests.push_back("spawn");
      task();
    };
    return a;
  }
  void menu(std::string_view id) { on_menu_event(app.state(), id, actions()); }
  // The parse result is dereferenced unchecked, so the text must be a valid combination.
  void press(std::string_view text) { on_shortcut(app.state(), *parse_key_combination(text), actions()); }
  // Takes the events gathered since the last call, as "name target payload", leaving out the data
  // change notices. Tests drop one result first to clear what earlier steps sent.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (auto& e : app.fake.events.take())
      if (e.event != "data://changed") out.push_back(e.event + " " + e.target + " " + e.payload.dump());
    return out;
  }
  // Reads the flag under the quiet lock, through the same hooks the menu uses. It stays false if
  // the callback does not run.
  bool dnd() {
    bool on = false;
    (void)quiet_hooks(app.state()).lock([&](QuietParts p) -> Status {
      on = p.quiet.dnd;
      return {};
    });
    return on;
  }

  // One list for quit, reset and spawn, in the order they were asked for.
  std::vector<std::string> requests;
};

TEST_F(Shell, WorkspaceOpenMakesOneWindowAndTurnsIt) {
  EXPECT_EQ(call("workspace_open", {{"page", "notes"}}), nullptr);
  EXPECT_EQ(workspace(), (json{{"fragment", "notes"},
                               {"title", "Nilo \u00b7 Your daily quillmate"},
                               {"width", 1180},
                               {"height", 800},
                               {"minimized", false},
                               {"focused", true}}));
  const auto spec = *desk().spec_of("settings");
  EXPECT_EQ(spec.page, "settings.html#notes");
  EXPECT_EQ(std::pair(spec.min_width, spec.min_height), std::pair(640, 440));
  EXPECT_TRUE(spec.framed && spec.centred && spec.focus);

  // Minimised, then turned: restored and switched, size and title kept.
  desk().set_minimized("settings", true);
  // The size and the language are both changed before the second opening. A window built again
  // would come back 1180 wide with the Hinglish title, so 900 and the English title show that the
  // old one was reused.
  desk().resize_physical("settings", 900, 600);
  call("prefs_set", {{"patch", {{"language", "hinglish"}}}});
  EXPECT_EQ(call("workspace_open", {{"page", "tasks"}}), nullptr);
  EXPECT_EQ(workspace()["fragment"], "tasks");
  EXPECT_EQ(workspace()["minimized"], false);
  EXPECT_EQ(workspace()["width"], 900);
  EXPECT_EQ(workspace()["title"], "Nilo \u00b7 Your daily quillmate");
  // One create for both openings: the second only turned the window that was there.
  EXPECT_EQ(desk().take_log(), (std::vector<std::string>{"create settings focused", "turn settings tasks"}));

  // The same page again still brings it forward.
  EXPECT_EQ(call("workspace_open", {{"page", "tasks"}}), nullptr);
  EXPECT_EQ(desk().take_log(), std::vector<std::string>{"turn settings tasks"});

  // Closing destroys it; the next one is made anew in the language now in force.
  (void)desk().destroy("settings");
  // These commands take no page: work_open goes to "today" and settings_open to "breaks".
  EXPECT_EQ(call("work_open"), nullptr);
  EXPECT_EQ(workspace()["fragment"], "today");
  EXPECT_EQ(workspace()["title"], "Nilo \u00b7 Tumhara roz ka saathi");
  EXPECT_EQ(call("settings_open"), nullptr);
  EXPECT_EQ(workspace()["fragment"], "breaks");
}

TEST_F(Shell, WorkspaceOpenRefusesOtherPagesAndReportsWindowErrors) {
  // The command refuses an unknown page before it makes any window, so workspace() is still null
  // after all these calls. A missing page argument is an error too, not a default.
  for (const char* page : {"general", "Today", "shortcuts", ""})
    EXPECT_EQ(call("workspace_open", {{"page", page}}), (json{{"error", "Unknown page"}})) << page;
  EXPECT_TRUE(call("workspace_open", json::object()).contains("error"));
  EXPECT_EQ(workspace(), nullptr);

  // A failure of the platform reaches the caller as text behind the prefix "window error: ".
  desk().fail_on("create");
  EXPECT_EQ(call("work_open"), (json{{"error", "window error: create refused"}}));
}

TEST_F(Shell, NewWindowIsSizedToThePetsMonitor) {
  // The index 1 puts the pet on the second monitor. Its 942.08 by 489.6 is rounded to 942 by 490
  // for the window, where the first monitor would have given 1180 by 800.
  desk().set_monitors({Monitor{0, 0, 1920, 1040, 1.0}, Monitor{1920, 0, 1280, 680, 1.25}}, 1);
  ASSERT_TRUE(open_workspace_window(app.state(), "general"));
  const auto spec = *desk().spec_of("settings");
  EXPECT_EQ(std::pair(spec.width, spec.height), std::pair(942, 490));
  EXPECT_EQ(workspace()["fragment"], "general");

  (void)desk().destroy("settings");
  desk().set_monitors({Monitor{0, 0, 1920, 1040, 1.0}}, std::nullopt);  // no pet window
  // Called directly, not through the command, an unknown page opens "today" instead of being
  // refused.
  ASSERT_TRUE(open_workspace_window(app.state(), "Notes"));
  EXPECT_EQ(std::pair(desk().spec_of("settings")->width, desk().spec_of("settings")->height), std::pair(1180, 800));
  EXPECT_EQ(workspace()["fragment"], "today");
}

// Looking for the window and creating it must be one step. If two callers could both find none,
// each would create its own.
TEST_F(Shell, TwoOpeningsAtOnceMakeOneWindow) {
  // Each round starts with no window and an empty log. A race shows only under some timings, hence
  // the repeats.
  for (int round = 0; round < 20; ++round) {
    (void)desk().destroy("settings");
    (void)desk().take_log();
    // Each thread writes its own status, and both are joined before either is read.
    Status a, b;
    std::thread one([&] { a = open_workspace_window(app.state(), "notes"); });
    std::thread two([&] { b = open_workspace_window(app.state(), "tasks"); });
    one.join();
    two.join();
    EXPECT_TRUE(a && b);
    const auto log = desk().take_log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("create"); }), 1);
  }
}

// The indexes used below count separators as entries: the first separator is 9, so "dnd" is 11 and
// "quit" is 15. Adding or moving an entry shifts them.
TEST(TrayMenu, EntriesInOrderWithBothLanguages) {
  std::vector<std::string> ids, english, hinglish;
  for (const auto& e : tray_menu()) {
    ids.emplace_back(e.separator() ? "-" : e.id);
    english.emplace_back(tray_text(e, "en"));
    hinglish.emplace_back(tray_text(e, "hinglish"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"toggle", "today", "tasks", "projects", "notes", "review", "quick_add",
                                           "new_sticky", "focus", "-", "pause", "dnd", "reset_position", "settings",
                                           "-", "quit"}));
  EXPECT_EQ(english[0], "Show / hide robot");
  EXPECT_EQ(english[6], "Quick add\u2026");
  EXPECT_EQ(hinglish[6], "Jaldi jodo\u2026");
  EXPECT_EQ(hinglish[11], "Shaant mode");
  EXPECT_EQ(hinglish[15], "Band karo");
  // Any language but "hinglish" reads English.
  EXPECT_EQ(tray_text(tray_menu()[1], "Hinglish"), "Today");
  EXPECT_EQ(tray_text(tray_menu()[1], "hinglish"), "Aaj");
  // The quiet mode entry is the one that carries a check mark.
  EXPECT_TRUE(tray_menu()[11].check);
  EXPECT_EQ(sticky_title("hinglish"), "Nilo ka sticky note");
  EXPECT_EQ(workspace_title("fr"), "Nilo \u00b7 Your daily quillmate");
}

TEST_F(Shell, MenuItemsOpenPagesInTasks) {
  const std::pair<const char*, const char*> cases[] = {
      {"today", "today"}, {"tasks", "tasks"},   {"projects", "projects"},
      {"notes", "notes"}, {"review", "review"}, {"settings", "breaks"},
  };
  // Each item must ask for exactly one spawn, which shows that the page is opened in a task and
  // not in the menu handler itself. "settings" opens "breaks", not a page of its own name.
  for (const auto& [id, page] : cases) {
    requests.clear();
    menu(id);
    EXPECT_EQ(requests, std::vector<std::string>{"spawn"}) << id;
    EXPECT_EQ(workspace()["fragment"], page) << id;
  }
  requests.clear();
  // Ids are matched exactly, so "Quit" is as unknown as a made-up id, and neither asks for
  // anything, not even a task.
  menu("no_such_item");
  menu("Quit");
  EXPECT_TRUE(requests.empty());
  // Quitting goes straight to its hook without a spawn.
  menu("quit");
  EXPECT_EQ(requests, std::vector<std::string>{"quit"});
}

TEST_F(Shell, QuietFocusAndPauseItems) {
  menu("dnd");
  EXPECT_TRUE(dnd());
  // The tray's check mark must follow the mode in both directions, so it is checked next to the
  // stored flag each time.
  EXPECT_EQ(app.fake.shell_hooks.quiet_mode_check(), true);
  menu("dnd");
  EXPECT_FALSE(dnd());
  EXPECT_EQ(app.fake.shell_hooks.quiet_mode_check(), false);

  (void)events();
  // Addressed to the pet window only, with the session length of 25 minutes as its payload.
  menu("focus");
  EXPECT_EQ(events(), std::vector<std::string>{"pet://focus-request pet 25"});

  menu("pause");
  // One hour is 3600000 ms. The exact comparison needs the test clock to stand still between the
  // menu action and this line.
  EXPECT_EQ(call("quiet_get")["pausedUntilMs"], app.state().now().utc_ms + 3600000);
}

TEST_F(Shell, ToggleQuickAddAndResetWorkThePetWindow) {
  (void)app.fake.window_visibility.show("pet");
  // Hiding the pet also stops its voice, which is why one "voice" stop is logged.
  menu("toggle");
  EXPECT_FALSE(app.fake.window_visibility.is_visible("pet"));
  EXPECT_EQ(app.fake.sound_stops.take_log(), std::vector<std::string>{"voice"});
  menu("toggle");
  EXPECT_TRUE(app.fake.window_visibility.is_visible("pet"));

  (void)app.fake.window_visibility.hide("pet");
  (void)events();
  // The pet was hidden, so this must show it as well as send the request. The event goes to all
  // windows, "*", with a null payload.
  menu("quick_add");
  EXPECT_TRUE(app.fake.window_visibility.is_visible("pet"));
  EXPECT_EQ(events(), std::vector<std::string>{"pet://quick-add * null"});

  (void)app.fake.window_visibility.hide("pet");
  menu("reset_position");
  EXPECT_EQ(requests, std::vector<std::string>{"reset"});
  EXPECT_TRUE(app.fake.window_visibility.is_visible("pet"));

  // Kept hidden by the setting: moved, not shown.
  call("prefs_set", {{"patch", {{"showOnlyWhenNeeded", true}}}});
  (void)app.fake.window_visibility.hide("pet");
  // The reset is still asked for under this setting; only the showing is left out.
  menu("reset_position");
  EXPECT_FALSE(app.fake.window_visibility.is_visible("pet"));
}

// Below the limit the item makes a sticky and leaves the workspace closed. At kStickyMax a further
// click makes none and opens the notes page instead, so the count stays the same.
TEST_F(Shell, NewStickyItemFallsBackToTheNotesPage) {
  menu("new_sticky");
  EXPECT_EQ(desk().labels_with_prefix("sticky-").size(), 1u);
  EXPECT_EQ(workspace(), nullptr);
  while (desk().labels_with_prefix("sticky-").size() < static_cast<size_t>(kStickyMax)) menu("new_sticky");
  menu("new_sticky");
  EXPECT_EQ(desk().labels_with_prefix("sticky-").size(), static_cast<size_t>(kStickyMax));
  EXPECT_EQ(workspace()["fragment"], "notes");
}

TEST_F(Shell, ShortcutsActOnTheStoredBindings) {
  press("Ctrl+Alt+N");
  EXPECT_EQ(workspace()["fragment"], "notes");
  press("Alt+Ctrl+t");  // the same combination however it is spelt
  EXPECT_EQ(workspace()["fragment"], "tasks");
  // The shortcut opens "general", unlike the tray's "settings" item, which opens "breaks".
  press("Ctrl+Alt+S");
  EXPECT_EQ(workspace()["fragment"], "general");

  (void)events();
  press("Ctrl+Shift+Space");
  EXPECT_EQ(events(), std::vector<std::string>{"pet://quick-add * null"});

  // Emptied first, so the single "spawn" is known to come from the sticky shortcut.
  requests.clear();
  press("Ctrl+Alt+K");
  EXPECT_EQ(requests, std::vector<std::string>{"spawn"});
  EXPECT_EQ(desk().labels_with_prefix("sticky-").size(), 1u);

  // A disabled action's combination is free; an unbound one does nothing.
  call("prefs_set", {{"patch", {{"navigationShortcuts", {{"today", ""}}}}}});
  (void)desk().destroy("settings");
  // The window was destroyed just before, so a null workspace means that neither press opened one.
  press("Ctrl+Alt+D");
  press("Ctrl+Alt+Q");
  EXPECT_EQ(workspace(), nullptr);
}

TEST_F(Shell, ShortcutsUnavailableNamesRefusedBindings) {
  // Refusals are set by key combination, but the result names the actions bound to them. It lists
  // quickAdd before tasks although tasks was refused first, so the order is not that of the
  // refusals.
  app.fake.shortcuts.refuse("Ctrl+Alt+T");
  app.fake.shortcuts.refuse("Ctrl+Shift+Space");
  register_stored_shortcuts(app.state());
  EXPECT_EQ(call("shortcuts_unavailable"), (json{"quickAdd", "tasks"}));

  auto bindings = validate_shortcuts(default_settings());
  ASSERT_TRUE(bindings);
  // Asked directly with the default bindings, the facility gives the same list as the command.
  EXPECT_EQ(unavailable_shortcuts(app.fake.shortcuts, *bindings), (std::vector<std::string>{"quickAdd", "tasks"}));
  // Single refusals are not a limit of the whole facility, so there is no reason to report.
  EXPECT_EQ(call("shortcuts_limit"), nullptr);
}

TEST_F(Shell, AFacilityWithALimitMarksEveryConfiguredShortcutAndSaysWhy) {
  // No combination is refused one by one here. The limit alone must mark all seven configured
  // actions.
  app.fake.shortcuts.set_limit("wayland");
  register_stored_shortcuts(app.state());
  auto marked = call("shortcuts_unavailable").get<std::vector<std::string>>();
  // Sorted because the order is not part of what this test checks.
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<std::string>{"general", "notes", "projects", "quickAdd", "sticky", "tasks", "today"}));
  EXPECT_EQ(call("shortcuts_limit"), "wayland");
}

}  // namespace
}  // namespace nilora::testing
