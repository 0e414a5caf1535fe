/*
 * Checks a settings change together with its side effects: stored rows, host shortcuts, events,
 * sound stops, pet window visibility and language. Most tests start a fresh program, apply a JSON
 * patch and compare what the fakes logged. New shortcuts are registered before the write and old
 * ones released last, so a refusal or failed write can be undone. The final tests go through the
 * command table and the registration done at start.
 */
#include "storage/settings/commands.h"

#include <gtest/gtest.h>

#include "lib/commands.h"
#include "storage/settings/native.h"
#include "storage/settings/store.h"
#include "support/test_app.h"

namespace nilora {
namespace {

using nlohmann::json;

using Log = std::vector<std::string>;

// A running program: the default shortcuts registered as at start.
struct Running : TestApp {
  // Clears the log after registering the defaults, so a later take_log shows just what the patch
  // caused.
  Running() : TestApp(OnDisk{}) {
    register_shortcuts(state(), default_settings());
    fake.shortcuts.take_log();
  }
  Result<Prefs> set(const char* patch) { return prefs_set(state(), json::parse(patch)); }
  int64_t rows() { return count("SELECT count(*) FROM preferences"); }
};

const Log kPrefsEvent{R"(data://changed * "prefs")"};

TEST(PrefsSet, EmptyPatchWritesNothingButAnnounces) {
  Running t;
  auto r = t.set("{}");
  ASSERT_TRUE(r.has_value());
  // The full settings come back although the table has no rows: defaults are filled in on reading,
  // not stored.
  EXPECT_EQ(*r, default_settings());
  EXPECT_EQ(t.rows(), 0);
  EXPECT_EQ(t.fake.shortcuts.take_log(), Log{});
  EXPECT_EQ(t.fake.events.take_lines(), kPrefsEvent);
  EXPECT_EQ(t.fake.sound_stops.take_log(), Log{});
}

TEST(PrefsSet, RefusedPatchChangesNothingAndSendsNothing) {
  // The first patch pairs a valid volume with an unknown key, so one bad key must block the whole
  // patch. Ctrl+Alt+Shift+D has four keys against a limit of three, and Ctrl+Alt+S already belongs
  // to general.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"voiceVolume":40,"nope":1})", "unknown setting"},
      {R"({"language":"de"})", "language must be en or hinglish"},
      {R"({"navigationShortcuts":{"today":"Ctrl+Alt+Shift+D"}})", "use at most three keys for a shortcut"},
      {R"({"shortcut":"Ctrl+Alt+S"})", "that shortcut is already assigned to another action"},
      {R"({"robotSize":"big"})", "data error: robotSize: found a string, expected an integer from 0 to 4294967295"},
  };
  for (const auto& [patch, message] : cases) {
    SCOPED_TRACE(patch);
    Running t;
    auto r = t.set(patch);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), message);
    EXPECT_EQ(t.rows(), 0);
    EXPECT_EQ(t.fake.shortcuts.take_log(), Log{});
    EXPECT_EQ(t.fake.events.take_lines(), Log{});
    EXPECT_EQ(t.fake.sound_stops.take_log(), Log{});
    EXPECT_EQ(t.fake.window_visibility.take_log(), Log{});
    EXPECT_EQ(t.fake.shell_hooks.languages(), Log{});
  }
}

TEST(PrefsSet, ShortcutChangesRegisterBeforeAndReleaseAfter) {
  struct Case {
    const char* name;
    const char* patch;
    Log host_log;
  };
  // The host is called for the difference between the old and new sets of combinations, not per
  // action. Moving general from S to G registers G, then releases S. Swapping notes and projects
  // leaves the same set, so nothing is called, and a new spelling of the same keys counts as no
  // change.
  const Case cases[] = {
      {"new combination", R"({"navigationShortcuts":{"general":"Ctrl+Alt+G","notes":"Ctrl+Alt+N",
         "projects":"Ctrl+Alt+P","sticky":"Ctrl+Alt+K","tasks":"Ctrl+Alt+T","today":"Ctrl+Alt+D"}})",
       {"register Ctrl+Alt+G", "unregister Ctrl+Alt+S"}},
      {"swap two actions", R"({"navigationShortcuts":{"general":"Ctrl+Alt+S","notes":"Ctrl+Alt+P",
         "projects":"Ctrl+Alt+N","sticky":"Ctrl+Alt+K","tasks":"Ctrl+Alt+T","today":"Ctrl+Alt+D"}})",
       {}},
      {"clear one", R"({"navigationShortcuts":{"general":"Ctrl+Alt+S","notes":"",
         "projects":"Ctrl+Alt+P","sticky":"Ctrl+Alt+K","tasks":"Ctrl+Alt+T","today":"Ctrl+Alt+D"}})",
       {"unregister Ctrl+Alt+N"}},
      {"quick-add respelt", R"({"shortcut":"shift+ctrl+SPACE"})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Running t;
    auto r = t.set(c.patch);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(t.fake.shortcuts.take_log(), c.host_log);
    EXPECT_EQ(t.fake.events.take_lines(), kPrefsEvent);
  }
}

TEST(PrefsSet, RefusedCombinationUndoesThisCallsRegistrations) {
  Running t;
  t.fake.shortcuts.refuse("Ctrl+Alt+Y");
  auto r = t.set(R"({"shortcut":"Ctrl+Alt+Q","navigationShortcuts":{"today":"Ctrl+Alt+Y"}})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "that shortcut can't be used");
  // Q succeeds, Y is tried and refused, then Q is released again. The previous combinations are
  // not touched, which leaves seven: quick-add and six navigation actions.
  EXPECT_EQ(t.fake.shortcuts.take_log(), (Log{"register Ctrl+Alt+Q", "register Ctrl+Alt+Y", "unregister Ctrl+Alt+Q"}));
  EXPECT_EQ(t.fake.shortcuts.registered().size(), 7u);  // the old ones still work
  EXPECT_EQ(t.rows(), 0);
  EXPECT_EQ(t.fake.events.take_lines(), Log{});
}

TEST(PrefsSet, FailedWriteReleasesNewRegistrations) {
  Running t;
  // The trigger makes the insert fail after Q has been registered, so Q must be released. The
  // patch also changes the volume, which would stop sounds once saved; the empty log shows that
  // this step waits for a successful write.
  t.exec("CREATE TRIGGER no_writes BEFORE INSERT ON preferences BEGIN SELECT RAISE(ABORT, 'read-only disk'); END");
  auto r = t.set(R"({"shortcut":"Ctrl+Alt+Q","voiceVolume":10})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "database error: read-only disk");
  EXPECT_EQ(t.fake.shortcuts.take_log(), (Log{"register Ctrl+Alt+Q", "unregister Ctrl+Alt+Q"}));
  EXPECT_EQ(t.fake.events.take_lines(), Log{});
  EXPECT_EQ(t.fake.sound_stops.take_log(), Log{});
}

TEST(PrefsSet, SoundsFollowTheVoiceSettings) {
  struct Case {
    const char* setup;  // applied first, its own effects dropped
    const char* patch;
    Log stops;
  };
  // The stops depend on the resulting settings as well as on the change. With voice off, an
  // unrelated patch stops voice again; with action sounds off too, even an empty patch stops all.
  // When voice is off and the volume changes, a single "all" covers both.
  const Case cases[] = {
      {"{}", R"({"voiceVolume":40})", {"all"}},
      {"{}", R"({"voiceVolume":65})", {}},
      {R"({"voiceEnabled":false})", R"({"roam":false})", {"voice"}},
      {R"({"voiceEnabled":false,"actionSounds":false})", "{}", {"all"}},
      {R"({"voiceEnabled":false})", R"({"voiceVolume":10})", {"all"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    Running t;
    ASSERT_TRUE(t.set(c.setup).has_value());
    t.fake.sound_stops.take_log();
    ASSERT_TRUE(t.set(c.patch).has_value());
    EXPECT_EQ(t.fake.sound_stops.take_log(), c.stops);
  }
}

TEST(PrefsSet, PetWindowFollowsShowOnlyWhenNeeded) {
  Running t;
  ASSERT_TRUE(t.set(R"({"showOnlyWhenNeeded":true})").has_value());
  EXPECT_EQ(t.fake.window_visibility.take_log(), Log{"hide pet"});
  // Voice is still enabled here, so this stop comes from hiding the pet.
  EXPECT_EQ(t.fake.sound_stops.take_log(), Log{"voice"});
  // The option is still on, but an unrelated patch must not hide the window a second time.
  ASSERT_TRUE(t.set(R"({"roam":false})").has_value());
  EXPECT_EQ(t.fake.window_visibility.take_log(), Log{});
  ASSERT_TRUE(t.set(R"({"showOnlyWhenNeeded":false})").has_value());
  EXPECT_EQ(t.fake.window_visibility.take_log(), Log{"show pet"});
}

TEST(PrefsSet, LanguageSwitchesNativeTexts) {
  Running t;
  EXPECT_EQ(pick_language_text(t.state(), "Nilo sticky note", "Nilo ka sticky note"), "Nilo sticky note");
  ASSERT_TRUE(t.set(R"({"language":"hinglish"})").has_value());
  EXPECT_EQ(t.fake.shell_hooks.languages(), Log{"hinglish"});
  EXPECT_EQ(pick_language_text(t.state(), "Nilo sticky note", "Nilo ka sticky note"), "Nilo ka sticky note");
  ASSERT_TRUE(t.set(R"({"language":"hinglish","roam":false})").has_value());
  EXPECT_EQ(t.fake.shell_hooks.languages(), Log{"hinglish"});  // unchanged language: no switch
  // With the database unusable, the language falls back to "en" even though hinglish was saved,
  // while prefs_get reports the error.
  t.state().db.file.poison();
  EXPECT_EQ(current_language(t.state()), "en");
  EXPECT_EQ(prefs_get(t.state()).error().message(), "database is busy after an earlier crash");
}

TEST(PrefsCommands, AnswerTheTextFormAndRefuseANonObjectPatch) {
  TestApp t{TestApp::OnDisk{}};
  CommandTable table;
  register_settings_commands(table);
  Args get_args("prefs_get", json::object());
  auto got = (*table.find("prefs_get"))(t.state(), get_args, "settings");
  ASSERT_TRUE(got.has_value());
  // Counts top-level keys, so navigationShortcuts is one of the 28; adding a setting changes this
  // number.
  EXPECT_EQ(got->size(), 28u);
  EXPECT_EQ((*got)["navigationShortcuts"]["general"], "Ctrl+Alt+S");

  Args bad("prefs_set", json{{"patch", json::array()}});
  auto refused = (*table.find("prefs_set"))(t.state(), bad, "settings");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "invalid args `patch` for command `prefs_set`: expected a map");
  EXPECT_EQ(t.fake.events.take_lines(), Log{});

  // The nested braces build {"patch":{"robotSize":128}}, because the library turns a list of
  // string-led pairs into an object.
  Args good("prefs_set", json{{"patch", {{"robotSize", 128}}}});
  auto saved = (*table.find("prefs_set"))(t.state(), good, "settings");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)["robotSize"], 128);
}

}  // namespace
}  // namespace nilora

namespace nilora {
namespace {

TEST(StartShortcuts, StoredBindingsOrDefaultsAreRegistered) {
  TestApp t{TestApp::OnDisk{}};
  // Saves directly, without touching the host, so Alt+Q can only get registered by the start step
  // below. The file lock is a temporary that ends with this statement, before the settings are
  // read again.
  ASSERT_TRUE(save_prefs(*t.state().db.file.lock_and_check().value(), testing::kTestNowMs,
                         json::parse(R"({"shortcut":"Alt+Q"})"))
                  .has_value());
  t.fake.shortcuts.refuse("Ctrl+Alt+N");  // taken by another program: printed, the rest still registered
  register_stored_shortcuts(t.state());
  EXPECT_EQ(t.fake.shortcuts.registered(),
            (Log{"Alt+Q", "Ctrl+Alt+S", "Ctrl+Alt+P", "Ctrl+Alt+K", "Ctrl+Alt+T", "Ctrl+Alt+D"}));

  TestApp u{TestApp::OnDisk{}};
  // Settings that cannot be read must not leave the program without shortcuts: all seven defaults
  // are registered.
  u.state().db.file.poison();
  register_stored_shortcuts(u.state());
  EXPECT_EQ(u.fake.shortcuts.registered().size(), 7u);
}

}  // namespace
}  // namespace nilora
