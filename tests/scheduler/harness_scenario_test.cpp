// Scheduler scenarios driven through nilora-harness as an outside driver would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

class HarnessScheduler : public testing::HarnessFixture {
 protected:
  // Each call is one start of the harness with its clock set to the given local time. What is
  // returned is the output lines alone, answers and events in the order they were written.
  std::vector<std::string> run(const std::vector<std::string>& lines, const std::string& now) {
    return run_harness_at(lines, now).out;
  }
};

TEST_F(HarnessScheduler, AwayThenBackAfterNinetyMinutesThenFullScreen) {
  // The absence counts from the last input, not from the pass that noticed it. After 60 seconds it
  // is 10:01 with 300 seconds idle, so it began at 09:56. Another 5100 seconds lead to 11:26,
  // which makes the 90 minutes in the message.
  const auto out = run(
      {
          R"({"call":"pet_ready","window":"pet"})",
          R"({"context":{"idleSeconds":10}})",
          R"({"tick":true})",
          R"({"advance":60})",
          R"({"context":{"idleSeconds":300}})",
          R"({"tick":true})",
          R"({"advance":5100})",
          R"({"context":{"idleSeconds":5}})",
          R"({"tick":true})",
          R"({"context":{"busy":true}})",
          R"({"tick":true})",
          R"({"tick":true})",
          R"({"call":"pet_state","window":"settings"})",
      },
      "2026-03-04T10:00:00");
  const std::string state_prefix = R"({"event":"pet://state","to":"pet","payload":)";
  // A pass writes its events before its own answer, and the pet's state goes out just in the
  // passes that changed it. The second pass while busy therefore yields nothing but its sleep
  // time, and the last call reads the state without any event.
  const std::vector<std::string> want = {
      R"({"ok":{"meeting":false,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":false,"nudgesPausedUntilMs":null}})",
      R"({"ok":null})",
      R"({"ok":{"sleepSeconds":60}})",
      R"({"ok":null})",
      R"({"ok":null})",
      state_prefix +
          R"({"meeting":false,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":true,"nudgesPausedUntilMs":null}})",
      R"({"ok":{"sleepSeconds":60}})",
      R"({"ok":null})",
      R"({"ok":null})",
      R"({"event":"pet://message","to":"pet","payload":{"type":"welcomeBack","breakMinutes":90}})",
      state_prefix +
          R"({"meeting":false,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":false,"nudgesPausedUntilMs":null}})",
      R"({"ok":{"sleepSeconds":60}})",
      R"({"ok":null})",
      state_prefix +
          R"({"meeting":true,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":false,"nudgesPausedUntilMs":null}})",
      R"({"ok":{"sleepSeconds":60}})",
      R"({"ok":{"sleepSeconds":60}})",
      R"({"ok":{"meeting":true,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":false,"nudgesPausedUntilMs":null}})",
  };
  EXPECT_EQ(out, want);
}

TEST_F(HarnessScheduler, DaysTogetherCountAcrossRestartsAndTheThirdDayIsAMilestone) {
  // Without the morning greeting, which would take the milestone's place.
  const std::vector<std::string> pass = {R"({"call":"prefs_set","args":{"patch":{"morningSummary":false}}})",
                                         R"({"context":{"idleSeconds":10}})", R"({"tick":true})"};
  struct Day {
    const char* now;
    std::vector<std::string> messages;
  };
  // The count has to live in storage, because each row is a new start. The first day counts as 1,
  // the fifth of March makes 2 and the sixth makes 3, the milestone. The later start on the sixth
  // shows that the message is not repeated.
  const Day days[] = {
      {"2026-03-04T09:00:00", {}},
      {"2026-03-05T09:00:00", {}},
      {"2026-03-05T17:00:00", {}},  // a restart on the same day counts nothing
      {"2026-03-06T09:00:00", {R"({"event":"pet://message","to":"pet","payload":{"type":"milestone","days":3}})"}},
      {"2026-03-06T09:30:00", {}},
  };
  for (const auto& d : days) {
    auto out = run(pass, d.now);
    std::vector<std::string> messages;
    for (const auto& l : out)
      if (l.find("pet://message") != std::string::npos) messages.push_back(l);
    EXPECT_EQ(messages, d.messages) << d.now;
    // Calling back() on an empty vector is undefined, so the test stops here if the harness wrote
    // nothing.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), R"({"ok":{"sleepSeconds":60}})") << d.now;
  }
}

}  // namespace
}  // namespace nilora
