// Focus sessions, the day's greeting and question, quiet mode and its holds,
// driven through nilora-harness as the pages and the clock would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/user_context.h"
#include "support/harness_fixture.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A user who is present, with the last input ten seconds ago.
const std::string kIdle = R"({"context":{"idleSeconds":10}})";
const std::string kTick = R"({"tick":true})";

// Builds an input line and runs nothing; the harness acts on it when run() sends the list.
std::string call(const std::string& name, json args = json::object()) {
  return json{{"call", name}, {"args", args}}.dump();
}
// clock sets an absolute time and advance moves on by seconds. The tests put a tick after either
// one where they want a pass to see the new time.
std::string clock(const std::string& at) { return json{{"clock", at}}.dump(); }
std::string advance(double secs) { return json{{"advance", secs}}.dump(); }
// A pass every minute for `minutes` minutes, so that no gap reads as an absence.
std::vector<std::string> minutes_pass(int minutes) {
  std::vector<std::string> lines;
  for (int i = 0; i < minutes; ++i) {
    lines.push_back(advance(60));
    lines.push_back(R"({"tick":true})");
  }
  return lines;
}
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class FocusHarness : public testing::HarnessFixture {
 protected:
  // Runs within one test share the data under root, so a second run acts as a restart of the
  // program. A test that wants a fresh start removes root first.
  std::vector<std::string> run(const std::vector<std::string>& lines, const std::string& now) {
    return run_harness_at(lines, now).out;
  }
  // The pet messages' payloads, in order.
  // The pet messages of a run, less the health-break check-ins, which come
  // beside these scenarios on their own schedule (the breaks tests own them).
  static std::vector<json> messages(const std::vector<std::string>& out) {
    std::vector<json> m;
    for (const auto& l : out) {
      json j = json::parse(l);
      // The event name is checked first because replies have no payload, and asking a missing one
      // for its type would throw.
      if (j.value("event", "") == "pet://message" && j["payload"].value("type", "") != "nudge") m.push_back(j["payload"]);
    }
    return m;
  }
  static std::vector<std::string> types(const std::vector<std::string>& out) {
    std::vector<std::string> t;
    for (const json& m : messages(out)) t.push_back(m["type"]);
    return t;
  }
};

TEST_F(FocusHarness, ASessionFromTenEndsAtTwentyFiveAndWaitsOutQuietMode) {
  // 25 minutes are 1500 seconds, so the pass after 1499.5 comes half a second early and the one
  // after a further 0.5 comes exactly at the end.
  auto out = run({kIdle, kTick, call("focus_start", {{"minutes", 25}}), kTick, advance(1499.5), kTick, advance(0.5),
                  kTick},
                 "2026-03-02T10:00:00");
  auto m = messages(out);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].dump(), R"({"kinds":["move","water"],"minutes":25,"task":null,"type":"focusDone"})");
  // Half a second before the end the pass sleeps one second, never zero.
  EXPECT_NE(std::find(out.begin(), out.end(), R"({"ok":{"sleepSeconds":1}})"), out.end());

  fs::remove_all(root);
  // The session ends at 1200 + 300 seconds, with quiet mode on since 1200. The pass at the end and
  // the one a minute later must both stay silent.
  out = run({kIdle, kTick, call("focus_start", {{"minutes", 25}}), kTick, advance(1200), call("dnd_set", {{"on", true}}),
             kTick, advance(300), kTick, advance(60), kTick, call("dnd_set", {{"on", false}}), kTick},
            "2026-03-02T10:00:00");
  EXPECT_EQ(types(out), std::vector<std::string>{"focusDone"});
  // The message came only after quiet mode ended: after the last dnd_set.
  auto last_dnd = std::find_if(out.rbegin(), out.rend(), [](const std::string& l) { return l == R"({"ok":null})"; });
  // Both searches run from the end of the output, so the smaller distance belongs to the later
  // line. The last {"ok":null} is the reply to turning quiet mode off.
  auto msg = std::find_if(out.rbegin(), out.rend(),
                          [](const std::string& l) { return l.find("focusDone") != std::string::npos; });
  EXPECT_LT(msg - out.rbegin(), last_dnd - out.rbegin());
}

TEST_F(FocusHarness, ADesktopThatTellsNoIdleTimeStillHearsTheSessionsEnd) {
  // What the Linux probe answers where neither the X server nor the desktop
  // session can tell the idle time: present and pausing, nothing unknown.
  const std::string no_idle_facility = json{{"context", {{"idleSeconds", kPausingIdleSecs}}}}.dump();
  // Uses the constant itself, so the test follows if the value changes. Five passes a minute apart
  // reach the end of the five-minute session.
  auto out = run(join({{no_idle_facility, kTick, call("focus_start", {{"minutes", 5}}), kTick}, minutes_pass(5)}),
                 "2026-03-02T10:00:00");
  auto m = messages(out);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["type"], "focusDone");
  EXPECT_EQ(m[0]["minutes"], 5);
}

TEST_F(FocusHarness, ARestartTenMinutesInKeepsTheSessionsEnd) {
  // The run stops with the session still open, and the next one starts ten minutes later on the
  // same data. 899 + 1 seconds are the 15 minutes left until 10:25.
  run({kIdle, kTick, call("focus_start", {{"minutes", 25}}), kTick}, "2026-03-02T10:00:00");
  auto out = run({call("pet_ready"), kIdle, kTick, advance(899), kTick, advance(1), kTick}, "2026-03-02T10:10:00");
  auto m = messages(out);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["type"], "focusDone");
  EXPECT_NE(std::find_if(out.begin(), out.end(),
                         [](const std::string& l) {
                           // The end is stored as a point in time, 10:25:00 UTC in milliseconds,
                           // and not as time remaining, so a restart does not move it.
                           return l.find(R"("focus":{"endsAtMs":1772447100000,"minutes":25})") != std::string::npos;
                         }),
            out.end());

  // Started again after the session's end: closed without a message.
  run({kIdle, kTick, call("focus_start", {{"minutes", 25}})}, "2026-03-02T11:00:00");
  // That session ended at 11:25, while no program was running, so the start at 12:00 finds it long
  // over.
  out = run({kIdle, kTick}, "2026-03-02T12:00:00");
  EXPECT_TRUE(messages(out).empty());
}

// Monday 2026-03-02; work 09:00-18:00 Monday to Friday, active from 08:00.
const std::string kWorkPrefs =
    call("prefs_set", {{"patch", {{"workHours", true}, {"workFrom", "09:00"}, {"workUntil", "18:00"},
                                  {"workDays", {1, 2, 3, 4, 5}}, {"morningSummary", true}}}});

TEST_F(FocusHarness, TheGreetingWaitsForTheWorkWindowOnAWorkMonday) {
  // This run on Sunday saves the settings and makes a pass, so Monday's run starts on a new day
  // with the work hours in force.
  run({kWorkPrefs, kIdle, kTick}, "2026-03-01T12:00:00");
  // The passes fall at 07:30, before the active hours, at 08:00, active but before work, and at
  // 09:00, when work begins.
  auto out = run({kIdle, kTick, clock("2026-03-02T08:00:00"), kTick, clock("2026-03-02T09:00:00"), kTick},
                 "2026-03-02T07:30:00");
  auto m = messages(out);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].dump(), R"({"count":0,"firstAt":null,"open":0,"tasks":0,"type":"dayStart"})");
  // It came with the last pass, at 09:00.
  EXPECT_NE(out[out.size() - 2].find("dayStart"), std::string::npos);
}

TEST_F(FocusHarness, TheDayEndQuestionAsksAgainAnHourAfterLaterInsideTheWindow) {
  const std::string later = call("day_end_answer", {{"choice", "later"}});
  // "later" is answered at 17:50, so the question is due again at 18:50. The 59 passes end at
  // 18:49, one minute short, and only the first question is seen.
  auto out = run(join({{kWorkPrefs, kIdle, kTick}, minutes_pass(5), minutes_pass(5), {later}, minutes_pass(59)}),
                 "2026-03-02T17:40:00");
  auto m = messages(out);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["type"], "dayEnd");
  EXPECT_EQ(m[0]["again"], false);
  EXPECT_EQ(m[0]["summary"].size(), 6u);

  fs::remove_all(root);
  // The same start with 60 passes reaches 18:50, and the second question comes marked as asked
  // again. Putting it off once more brings no third in the eight minutes left.
  out = run(join({{kWorkPrefs, kIdle, kTick}, minutes_pass(10), {later}, minutes_pass(60), {later},
                  minutes_pass(8)}),
            "2026-03-02T17:40:00");
  m = messages(out);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1]["type"], "dayEnd");
  EXPECT_EQ(m[1]["again"], true);

  // "later" at 18:30 falls due at 19:30, after the window has closed.
  fs::remove_all(root);
  // The passes run to 19:35, beyond the due time, so the missing second question is not for want
  // of a pass.
  out = run(join({{kWorkPrefs, kIdle, kTick}, minutes_pass(50), {later}, minutes_pass(65)}), "2026-03-02T17:40:00");
  EXPECT_EQ(types(out), std::vector<std::string>{"dayEnd"});
}

TEST_F(FocusHarness, WrapUpRestsUntilTomorrowsActiveHoursAndResumeEndsIt) {
  // The rest lasts until 08:00 the next day, when the active hours begin, and not until work
  // starts at 09:00. Both answers are followed by quiet_get, so the two replies show the state
  // before and after resuming.
  auto out = run({kWorkPrefs, kIdle, kTick, clock("2026-03-02T17:45:00"), kTick,
                  call("day_end_answer", {{"choice", "wrap"}}), call("quiet_get"), kTick,
                  call("day_end_answer", {{"choice", "resume"}}), call("quiet_get"), kTick},
                 "2026-03-02T17:00:00");
  std::vector<std::string> quiet;
  for (const auto& l : out)
    if (l.find("wrappedUntil") != std::string::npos) quiet.push_back(l);
  ASSERT_EQ(quiet.size(), 2u);
  EXPECT_EQ(quiet[0], R"({"ok":{"pausedUntilMs":null,"dnd":false,"wrappedUntil":"2026-03-03T08:00"}})");
  EXPECT_EQ(quiet[1], R"({"ok":{"pausedUntilMs":null,"dnd":false,"wrappedUntil":null}})");
  // At least one pass must also report that it is resting, so the stored time is seen to take
  // effect.
  EXPECT_NE(std::find_if(out.begin(), out.end(),
                         [](const std::string& l) { return l.find(R"("resting":true)") != std::string::npos; }),
            out.end());
}

TEST_F(FocusHarness, QuietModeAndFocusHoldDueRemindersAPauseDoesNot) {
  const json reminder = {{"text", "stand up"}, {"due", "2026-03-02T10:05"}, {"repeat", nullptr}, {"afterCall", false}};
  struct Case {
    std::string quiet_on, quiet_off;
    bool held;
  };
  // Each case turns one kind of quiet on before the reminder is due and off after the pass at
  // 10:05. The 25-minute session begun at 10:00 is still running then, so it is the stop that
  // releases the reminder. A pause of 0 minutes ends the pause.
  const std::vector<Case> cases = {
      {call("dnd_set", {{"on", true}}), call("dnd_set", {{"on", false}}), true},
      {call("focus_start", {{"minutes", 25}}), call("focus_stop"), true},
      {call("nudges_pause", {{"minutes", 60}}), call("nudges_pause", {{"minutes", 0}}), false},
  };
  for (const Case& c : cases) {
    // Without this the reminder and settings of the previous case would still be there.
    fs::remove_all(root);
    auto out = run({kIdle, kTick, call("reminder_create", reminder), c.quiet_on, kTick, clock("2026-03-02T10:05:00"),
                    kTick, c.quiet_off, kTick},
                   "2026-03-02T10:00:00");
    auto m = messages(out);
    // One message in each case: a held reminder is delivered late, but neither lost nor repeated.
    // The reason tells the two apart, "afterBusy" when it was held and "due" when it came on time.
    ASSERT_EQ(m.size(), 1u) << c.quiet_on;
    EXPECT_EQ(m[0]["type"], "reminders");
    EXPECT_EQ(m[0]["reason"], c.held ? "afterBusy" : "due") << c.quiet_on;
    // The pass at 10:05 counts what it keeps back, so a hold shows in its reply before the message
    // itself comes.
    const bool saw_held = std::any_of(out.begin(), out.end(),
                                      [](const std::string& l) { return l.find(R"("held":1)") != std::string::npos; });
    EXPECT_EQ(saw_held, c.held) << c.quiet_on;
  }
}

}  // namespace
}  // namespace nilora
