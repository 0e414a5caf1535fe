// Health-break check-ins driven through nilora-harness as an outside driver would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

using nlohmann::json;

// Feeds JSON lines to the harness and judges it by the lines it prints, so message order and exact
// JSON text count here as well as behaviour.
class HarnessBreaks : public testing::HarnessFixture {
 protected:
  std::vector<std::string> run(const std::vector<std::string>& lines, const std::string& now = "2026-03-04T09:00:00") {
    return run_harness_at(lines, now).out;
  }

  // "HH:MM kinds" of each nudge message, timed by the ticks of `minutes`
  // passes one minute apart from 09:00.
  static std::vector<std::string> nudges_by_minute(const std::vector<std::string>& out) {
    // A pass prints its messages before its own reply, so `tick` holds the number of passes
    // already finished when a nudge is met. The pass at 09:00 finds 0 and the one at 09:30 finds
    // 30. The times are right only if the script advances 60 seconds after each tick.
    std::vector<std::string> seen;
    int tick = 0;
    for (const std::string& line : out) {
      json j = json::parse(line);
      if (j.contains("ok") && j["ok"].is_object() && j["ok"].contains("sleepSeconds")) {
        ++tick;
        continue;
      }
      if (j.value("event", "") == "pet://message" && j["payload"]["type"] == "nudge") {
        char at[16];
        // For example, tick 70 gives 9 + 1 hours and 10 minutes, "10:10".
        std::snprintf(at, sizeof at, "%02d:%02d", 9 + tick / 60, tick % 60);
        seen.push_back(std::string(at) + " " + j["payload"]["kinds"].dump());
      }
    }
    return seen;
  }
};

TEST_F(HarnessBreaks, EveryMinuteAtWorkBringsCheckInsAtTheirIntervals) {
  std::vector<std::string> lines = {R"({"context":{"idleSeconds":10}})"};
  // The tick comes before the advance, so the first pass runs at 09:00 and the last, m = 130, at
  // 11:10.
  for (int m = 0; m <= 130; ++m) {
    lines.push_back(R"({"tick":true})");
    lines.push_back(R"({"advance":60})");
  }
  const auto seen = nudges_by_minute(run(lines));
  // Move, eyes and stretch come due every 30 minutes, water every 60 and break every 120. At 11:00
  // all of them are due, but break goes out alone; water follows ten minutes later, while the
  // other three do not appear again before the script ends.
  const std::vector<std::string> want = {
      R"(09:30 ["move","eyes","stretch"])", R"(10:00 ["move","eyes","water","stretch"])",
      R"(10:30 ["move","eyes","stretch"])", R"(11:00 ["break"])", R"(11:10 ["water"])",
  };
  EXPECT_EQ(seen, want);
}

TEST_F(HarnessBreaks, ACheckInWaitsForANaturalPause) {
  // Eyes is due after one minute, and the idle time then decides: 1 or 2 seconds hold the check-in
  // back, 3 or 299 let it out. The clock stands still between a held pass and the one that offers,
  // so only the idle time differs.
  std::vector<std::string> lines = {R"({"call":"nudge_set","args":{"kind":"eyes","enabled":true,"intervalMinutes":1}})",
                                    R"({"context":{"idleSeconds":1}})", R"({"tick":true})", R"({"advance":60})",
                                    R"({"tick":true})", R"({"context":{"idleSeconds":3}})", R"({"tick":true})",
                                    R"({"call":"nudge_answer","args":{"kind":"eyes","choice":"done"}})",
                                    R"({"advance":60})", R"({"context":{"idleSeconds":2}})", R"({"tick":true})",
                                    R"({"context":{"idleSeconds":299}})", R"({"tick":true})"};
  const auto out = run(lines);
  std::vector<std::string> ticks;
  for (const std::string& line : out) {
    json j = json::parse(line);
    // The 10 skips the length of `"payload":`. The rest of the line keeps the brace that closes
    // the event, which is why the expected texts end in two braces.
    if (j.value("event", "") == "pet://message") ticks.push_back(line.substr(line.find(R"("payload":)") + 10));
    // Messages and sleeps share one list, so their relative order is checked too.
    if (j.contains("ok") && j["ok"].is_object() && j["ok"].contains("sleepSeconds"))
      ticks.push_back("sleep " + j["ok"]["sleepSeconds"].dump());
  }
  const std::vector<std::string> want = {
      "sleep 60", "sleep 2",  // due, yet the user is typing
      R"({"type":"nudge","kinds":["eyes"]}})", "sleep 60",
      "sleep 2",  // due again a minute later, typing again
      R"({"type":"nudge","kinds":["eyes"]}})", "sleep 60",
  };
  EXPECT_EQ(ticks, want);
}

TEST_F(HarnessBreaks, StatusCountsFromNowOrFromTheNextStartOfTheBreakHours) {
  auto status_of = [](const std::string& line) {
    json j = json::parse(line);
    std::vector<json> next;
    for (const auto& item : j["ok"]) next.push_back(item["nextInMinutes"]);
    return json(next).dump();
  };
  // Seven steps of 120 seconds and one of 160 make 1,000. No step exceeds three minutes, which
  // would count as an absence and reset most counters.
  const auto out = run({R"({"call":"nudges_status"})", R"({"context":{"idleSeconds":10}})", R"({"tick":true})",
                        R"({"advance":120})", R"({"tick":true})", R"({"advance":120})", R"({"tick":true})",
                        R"({"advance":120})", R"({"tick":true})", R"({"advance":120})", R"({"tick":true})",
                        R"({"advance":120})", R"({"tick":true})", R"({"advance":120})", R"({"tick":true})",
                        R"({"advance":120})", R"({"tick":true})", R"({"advance":160})", R"({"tick":true})",
                        R"({"call":"nudges_status"})", R"({"clock":"2026-03-04T22:30:20"})", R"({"tick":true})",
                        R"({"call":"nudges_status"})"},
                       "2026-03-04T09:00:00");
  std::vector<std::string> statuses;
  // Only a status reply is a list, so this prefix picks those lines out.
  for (const std::string& line : out)
    if (line.rfind(R"({"ok":[)", 0) == 0) statuses.push_back(status_of(line));
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "[null,null,null,null,null]") << "no pass yet";
  // Minutes are rounded up: move has 1800 - 1000 = 800 seconds left, so 14; water 2600, so 44;
  // break 6200, so 104.
  EXPECT_EQ(statuses[1], "[14,14,44,14,104]") << "after 1,000 active seconds";
  // Outside the break hours the wait runs to their next start and then a full interval. From 22:30
  // to 08:00 is 570 minutes, giving 600 for 30-minute kinds, 630 for water and 690 for break. The
  // seconds counted earlier no longer shorten it, and the 20 seconds past the minute vanish in the
  // rounding up.
  EXPECT_EQ(statuses[2], "[600,600,630,600,690]");
  // The 78 characters are exactly the length of the expected start, which also fixes the key
  // order.
  EXPECT_EQ(out.back().substr(0, 78),
            R"({"ok":[{"kind":"move","enabled":true,"intervalMinutes":30,"nextInMinutes":600})");
}

TEST_F(HarnessBreaks, AfterALongCallOnlyTheEnabledBodyBreaksAreOffered) {
  std::vector<std::string> lines = {R"({"call":"nudge_set","args":{"kind":"move","enabled":false,"intervalMinutes":30}})",
                                    R"({"context":{"idleSeconds":10,"micInUse":true}})"};
  // The microphone is in use for all of these 50 passes; the offer can come only after it is
  // released.
  for (int m = 0; m < 50; ++m) lines.insert(lines.end(), {R"({"tick":true})", R"({"advance":60})"});
  lines.push_back(R"({"context":{"micInUse":false}})");
  for (int m = 0; m < 4; ++m) lines.insert(lines.end(), {R"({"tick":true})", R"({"advance":60})"});
  const auto out = run(lines);
  std::vector<std::string> offered;
  for (const std::string& line : out) {
    if (line.find(R"("type":"afterCall")") != std::string::npos)
      offered.push_back(line.substr(line.find(R"("payload":)") + 10));
  }
  // Move is switched off, which leaves stretch alone, and the offer is made once although several
  // passes follow the call.
  EXPECT_EQ(offered, std::vector<std::string>{R"({"type":"afterCall","kinds":["stretch"]}})"});
}

TEST_F(HarnessBreaks, ACheckInHeldPastTenMinutesIsDroppedAndComesBackTwentyMinutesLater) {
  // Water is off because it would come due at 10:00 and join the list under test.
  std::vector<std::string> lines = {R"({"call":"nudge_set","args":{"kind":"water","enabled":false,"intervalMinutes":60}})",
                                    R"({"context":{"idleSeconds":10}})"};
  for (int m = 0; m <= 62; ++m) {
    // Quiet time starts a minute before the kinds fall due at 09:30 and ends at 09:46, after the
    // hold has run out. A check-in that was merely delayed would show up at 09:46.
    if (m == 29) lines.push_back(R"({"context":{"quietTime":true}})");
    if (m == 46) lines.push_back(R"({"context":{"quietTime":false}})");
    lines.insert(lines.end(), {R"({"tick":true})", R"({"advance":60})"});
  }
  // Held from 09:30, the check-in is dropped on the first pass past ten minutes, 09:41, and twenty
  // minutes later is 10:01.
  EXPECT_EQ(nudges_by_minute(run(lines)), std::vector<std::string>{R"(10:01 ["move","eyes","stretch"])"});
}

}  // namespace
}  // namespace nilora
