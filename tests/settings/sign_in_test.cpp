// The sign-in start kept in step with `onboarded` and `autostart`: at
// start-up, on every settings change that names either, and at delete-all,
// against the recording sign-in facility.

#include "storage/settings/sign_in.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/app.h"
#include "storage/delete_all.h"
#include "storage/settings/commands.h"
#include "storage/settings/native.h"
#include "storage/settings/store.h"
#include "support/test_app.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Log = std::vector<std::string>;

// An app on disk that already holds the given settings. The default shortcuts are registered and
// the settings saved first, and the logs are emptied last, so a test reads just the calls and
// events of its own change.
struct Running : TestApp {
  explicit Running(const char* stored = "{}") : TestApp(OnDisk{}) {
    register_shortcuts(state(), default_settings());
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(prefs_set(state(), json::parse(stored)).has_value());
    fake.sign_in.take_log();
    fake.shortcuts.take_log();
    fake.events.take_lines();
  }
  Result<Prefs> set(const char* patch) { return prefs_set(state(), json::parse(patch)); }
};

TEST(SignInStart, OnOnlyWhileOnboardedAndWanted) {
  struct Case {
    bool onboarded, autostart, on;
  } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  // The start is wanted when both flags are true and in none of the other three combinations.
  for (const auto& c : cases) {
    Prefs p = default_settings();
    p.onboarded = c.onboarded;
    p.autostart = c.autostart;
    EXPECT_EQ(wants_start_at_sign_in(p), c.on) << c.onboarded << c.autostart;
  }
}

TEST(SignInStart, SettingsChangesThatNameEitherKeyFollow) {
  struct Case {
    const char* stored;
    const char* patch;
    Log calls;
    bool on;
  } cases[] = {
      // The first-run answers.
      {"{}", R"({"onboarded":true,"autostart":true})", {"on"}, true},
      {"{}", R"({"onboarded":true,"autostart":false})", {"off"}, false},
      // The default `autostart` true starts nothing before the questions.
      {"{}", R"({"autostart":true})", {"off"}, false},
      // The settings toggle, both ways.
      {R"({"onboarded":true,"autostart":false})", R"({"autostart":true})", {"on"}, true},
      {R"({"onboarded":true})", R"({"autostart":false})", {"off"}, false},
      {R"({"onboarded":true})", R"({"onboarded":false})", {"off"}, false},
      // Other keys leave the entry alone, whatever it is.
      {R"({"onboarded":true})", R"({"voiceVolume":40})", {}, true},
      {"{}", "{}", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " then " + c.patch);
    Running t(c.stored);
    ASSERT_TRUE(t.set(c.patch).has_value());
    // The log covers the patch alone, while is_on also reflects the stored settings. That is how
    // the voiceVolume case expects no calls and yet an entry that is on.
    EXPECT_EQ(t.fake.sign_in.take_log(), c.calls);
    EXPECT_EQ(t.fake.sign_in.is_on(), c.on);
  }
}

TEST(SignInStart, RefusalIsAnsweredWithNothingWrittenOrRegistered) {
  // Already onboarded, so this is the settings toggle and not the first-run answer; here a refusal
  // fails the whole patch.
  Running t(R"({"onboarded":true,"autostart":false})");
  const int64_t rows = t.count("SELECT count(*) FROM preferences");
  t.fake.sign_in.set_refusing(true);
  ::testing::internal::CaptureStderr();
  // The shortcut is in the patch to show that an unrelated change is undone as well.
  auto r = t.set(R"({"autostart":true,"shortcut":"Ctrl+Alt+Q"})");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "file error: Permission denied");
  EXPECT_EQ(err, "start at sign-in: file error: Permission denied\n");
  EXPECT_EQ(t.count("SELECT count(*) FROM preferences"), rows);
  // The new shortcut was registered before the sign-in step was refused, and is then released. The
  // old one does not appear, so it was never given up.
  EXPECT_EQ(t.fake.shortcuts.take_log(), (Log{"register Ctrl+Alt+Q", "unregister Ctrl+Alt+Q"}));
  EXPECT_EQ(t.fake.events.take_lines(), Log{});
  EXPECT_FALSE(prefs_get(t.state())->autostart);
  EXPECT_EQ(prefs_get(t.state())->shortcut, default_settings().shortcut);
}

// The first-run "Yes" on a system that refuses (a read-only or full
// configuration folder): the question is answered for good, the start stays
// off, and the answer says so for the page to tell the user.
TEST(SignInStart, RefusedFirstRunYesIsStoredWithTheStartOff) {
  // The second patch leaves autostart to its default of true, so it asks for the start just as the
  // first does.
  for (const char* patch : {R"({"onboarded":true,"autostart":true})", R"({"onboarded":true})"}) {
    SCOPED_TRACE(patch);
    Running t;
    t.fake.sign_in.set_refusing(true);
    ::testing::internal::CaptureStderr();
    auto r = t.set(patch);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_TRUE(r->onboarded);
    // The answer carries the corrected value, not the requested one, and the stored record below
    // agrees with it.
    EXPECT_FALSE(r->autostart);
    EXPECT_EQ(err, "start at sign-in: file error: Permission denied\n");
    EXPECT_EQ(t.fake.events.take_lines(), (Log{R"(data://changed * "prefs")"}));
    auto stored = prefs_get(t.state());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->onboarded);
    EXPECT_FALSE(stored->autostart);
    EXPECT_FALSE(t.fake.sign_in.is_on());
  }
}

TEST(SignInStart, FailedWritePutsTheEntryBack) {
  Running t(R"({"onboarded":true})");
  ASSERT_TRUE(t.fake.sign_in.is_on());
  // One trigger for updates and one for inserts, so the save fails whichever way a row is written.
  // The text given to RAISE comes back as the database error.
  t.exec("CREATE TRIGGER no_writes BEFORE UPDATE ON preferences BEGIN SELECT RAISE(ABORT, 'read-only disk'); END");
  t.exec("CREATE TRIGGER no_inserts BEFORE INSERT ON preferences BEGIN SELECT RAISE(ABORT, 'read-only disk'); END");
  auto r = t.set(R"({"autostart":false})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "database error: read-only disk");
  // The entry is changed before the settings are written, so a failed write has to turn it on
  // again to match the record that stays stored.
  EXPECT_EQ(t.fake.sign_in.take_log(), (Log{"off", "on"}));
  EXPECT_TRUE(t.fake.sign_in.is_on());
}

TEST(SignInStart, DeleteAllTurnsItOff) {
  Running t(R"({"onboarded":true})");
  ASSERT_TRUE(t.fake.sign_in.is_on());
  ASSERT_TRUE(data_delete_all(t.state()).has_value());
  EXPECT_EQ(t.fake.sign_in.take_log(), Log{"off"});
  EXPECT_FALSE(t.fake.sign_in.is_on());
}

// The refusal does not cut the delete short: the rows are gone, the shell is back to English and
// the event is sent, and the error is still answered.
TEST(SignInStart, DeleteAllAnswersARefusalAfterTheRestIsReset) {
  Running t(R"({"onboarded":true,"language":"hinglish"})");
  t.fake.sign_in.set_refusing(true);
  ::testing::internal::CaptureStderr();
  auto r = data_delete_all(t.state());
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "file error: Permission denied");
  EXPECT_EQ(t.count("SELECT count(*) FROM preferences"), 0);
  EXPECT_EQ(t.fake.shell_hooks.languages().back(), "en");
  EXPECT_EQ(t.fake.events.take_lines(), (Log{R"(data://changed * "all")"}));
}

// Start-up on a data folder whose settings were stored by an earlier run.
class SignInStartUp : public ::testing::Test {
 protected:
  // A new id in the name gives each test its own folder, which both starts inside start_after
  // share.
  fs::path dir = fs::temp_directory_path() / ("nilora-sign-in-" + new_id());
  void TearDown() override { fs::remove_all(dir); }

  // Stores the patch in one run, then starts again with a fresh platform and
  // answers what that start told the sign-in facility.
  Log start_after(const char* patch, bool refusing = false) {
    SetupOptions o;
    o.start_background = false;
    o.workers = 1;
    {
      // The inner scope ends the first app, then its platform, before the second start opens the
      // same folder.
      FakePlatform first;
      auto app = App::setup(first.platform, {dir, dir / "docs"}, o);
      EXPECT_TRUE(app) << app.error().message();
      EXPECT_TRUE(prefs_set((*app)->state(), json::parse(patch)).has_value());
      (*app)->shutdown();
    }
    FakePlatform second;
    // Set before setup, because the sign-in call is made during setup itself.
    second.sign_in.set_refusing(refusing);
    auto app = App::setup(second.platform, {dir, dir / "docs"}, o);
    EXPECT_TRUE(app) << "start-up goes on: " << app.error().message();
    if (app) (*app)->shutdown();
    return second.sign_in.take_log();
  }
};

TEST_F(SignInStartUp, FollowsTheStoredSettings) {
  // A start that is not wanted sends an explicit "off" and does not stay silent, even on a folder
  // with no stored choice.
  const std::pair<const char*, Log> cases[] = {
      {"{}", {"off"}},
      {R"({"autostart":true})", {"off"}},
      {R"({"onboarded":true,"autostart":false})", {"off"}},
      {R"({"onboarded":true,"autostart":true})", {"on"}},
  };
  for (const auto& [patch, calls] : cases) {
    SCOPED_TRACE(patch);
    EXPECT_EQ(start_after(patch), calls);
    // The cases share one folder, so without this the settings stored by one case would carry over
    // into the next.
    fs::remove_all(dir);
  }
}

TEST_F(SignInStartUp, ARefusalIsPrintedAndStartUpGoesOn) {
  ::testing::internal::CaptureStderr();
  const Log calls = start_after(R"({"onboarded":true})", /*refusing=*/true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The facility records the attempt even though it refuses it.
  EXPECT_EQ(calls, Log{"on"});
  // Searched for and not compared whole, because the capture covers both starts and anything else
  // they print.
  EXPECT_NE(err.find("start at sign-in: file error: Permission denied\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace nilora
