// Reminder delivery end to end through nilora-harness: the real start-up, the
// real scheduler pass and the reminder commands, with a fake clock and
// context, as the pet window would experience them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds a script of JSON lines, one or two per helper call, which nothing executes until run() is
// called. A test queues its steps in order, calls run() once and then looks up messages by tick
// label.
class ReminderScenario : public testing::HarnessFixture {
 protected:
  std::vector<std::string> lines;

  void clock(const std::string& t) { lines.push_back(json{{"clock", t}}.dump()); }
  void advance(int seconds) { lines.push_back(json{{"advance", seconds}}.dump()); }
  void context(json answers) { lines.push_back(json{{"context", answers}}.dump()); }
  void call(const std::string& name, json args) { lines.push_back(json{{"call", name}, {"args", args}}.dump()); }
  // Marks the output of the next tick so that its messages can be found.
  void tick(const std::string& label) {
    // The reply to pet_state comes before the output of the tick that follows, so run() can use it
    // to separate what this tick sends from what earlier steps sent.
    lines.push_back(json{{"call", "pet_state"}, {"args", json::object()}, {"window", label}}.dump());
    lines.push_back(R"({"tick":true})");
  }

  // Every "pet://message" payload, grouped by the label of the tick that sent it.
  std::map<std::string, std::vector<json>> run() {
    testing::HarnessRun r = run_harness_at(lines, "2025-01-06T09:00:00");
    std::map<std::string, std::vector<json>> out;
    std::string label = "start";
    for (const std::string& line : r.out) {
      // Parsing without exceptions turns a line that is not JSON into a discarded value, for which
      // contains() is false, so such a line is passed over.
      json j = json::parse(line, nullptr, false);
      if (j.contains("error")) ADD_FAILURE() << j.dump();
      if (j.contains("event") && j["event"] == "pet://message") out[label].push_back(j["payload"]);
      // A reply object with "held" is taken as a tick's marker, and labels are handed out in the
      // order they were queued. With "seen" and "again" queued, the first marker selects "seen",
      // the second "again" and a third would select "?".
      if (j.contains("ok") && j["ok"].is_object() && j["ok"].contains("held")) label = "pending";
      if (label == "pending") label = next_label_++ < labels_.size() ? labels_[next_label_ - 1] : "?";
    }
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
  }

  std::vector<std::string> labels_;
  size_t next_label_ = 0;
  // The label and the marker must be queued together: tick() alone would add a marker without a
  // label and shift the labels of the ticks after it.
  void tick_named(const std::string& label) {
    labels_.push_back(label);
    tick(label);
  }

  static std::vector<json> reminders_of(const std::vector<json>& messages) {
    std::vector<json> out;
    for (const auto& m : messages) {
      if (m["type"] == "reminders") out.push_back(m);
    }
    return out;
  }
};

TEST_F(ReminderScenario, LatenessDecidesBetweenDueAndCatchUp) {
  // For a reminder due at 10:00, two minutes late still counts as due and three minutes late is a
  // catch-up.
  for (const auto& [seen, reason] : std::vector<std::pair<std::string, std::string>>{
           {"2025-01-06T10:02:00", "due"}, {"2025-01-06T10:03:00", "catchUp"}}) {
    lines.clear();
    labels_.clear();
    next_label_ = 0;
    // Both rounds share one fixture object, so the script, the labels and whatever the first run
    // left under root have to go before the second.
    fs::remove_all(root);
    context({{"idleSeconds", 20}});
    call("reminder_create", {{"text", "stand up"}, {"due", "2025-01-06T10:00"}, {"repeat", nullptr}, {"afterCall", false}});
    clock(seen);
    tick_named("seen");
    tick_named("again");
    auto out = run();
    auto seen_msgs = reminders_of(out["seen"]);
    ASSERT_EQ(seen_msgs.size(), 1u) << seen;
    EXPECT_EQ(seen_msgs[0]["reason"], reason) << seen;
    EXPECT_EQ(seen_msgs[0]["items"][0]["text"], "stand up");
    EXPECT_TRUE(reminders_of(out["again"]).empty()) << seen;
  }
}

TEST_F(ReminderScenario, ADailyReminderThreeDaysOverdueComesOnce) {
  context({{"idleSeconds", 20}});
  clock("2025-01-03T07:00:00");
  call("reminder_create",
       {{"text", "vitamins"}, {"due", "2025-01-03T08:00"}, {"repeat", {{"freq", "daily"}}}, {"afterCall", false}});
  // By now 08:00 has passed on the 3rd, 4th, 5th and 6th, yet the four missed times come as a
  // single item, and the next one is the 7th at 08:00.
  clock("2025-01-06T09:00:00");
  tick_named("back");
  advance(60);
  tick_named("next minute");
  auto out = run();
  auto back = reminders_of(out["back"]);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["reason"], "catchUp");
  ASSERT_EQ(back[0]["items"].size(), 1u);
  EXPECT_EQ(back[0]["items"][0]["nextDue"], "2025-01-07T08:00");
  EXPECT_TRUE(reminders_of(out["next minute"]).empty());
}

TEST_F(ReminderScenario, AReminderDueDuringACallComesAfterIt) {
  context({{"idleSeconds", 20}});
  call("reminder_create", {{"text", "send invoice"}, {"due", "2025-01-06T10:00"}, {"repeat", nullptr}, {"afterCall", false}});
  clock("2025-01-06T09:59:00");
  context({{"idleSeconds", 20}, {"micInUse", true}});
  tick_named("call starts");
  advance(60);
  tick_named("due in the call");
  advance(60);
  // The clock stands at 10:01 here. The reminder is only a minute late, but because the call held
  // it back the reason is afterBusy and not due.
  context({{"idleSeconds", 20}, {"micInUse", false}});
  tick_named("call over");
  auto out = run();
  EXPECT_TRUE(reminders_of(out["due in the call"]).empty());
  auto after = reminders_of(out["call over"]);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["reason"], "afterBusy");
  EXPECT_EQ(after[0]["items"][0]["nextDue"], nullptr) << "shows the re-armed state";
}

TEST_F(ReminderScenario, AFiftyMinuteCallReleasesItsRemindersTwoMinutesAfterItEnds) {
  context({{"idleSeconds", 20}});
  call("reminder_create", {{"text", "write up the call"}, {"due", "2025-01-06T18:00"}, {"repeat", nullptr}, {"afterCall", true}});
  clock("2025-01-06T10:00:00");
  context({{"idleSeconds", 20}, {"micInUse", true}});
  // Queues 25 ticks from 10:00 to 10:48 under one label, so out["call"] gathers the messages of
  // the whole call. The last advance brings the clock to 10:50.
  for (int minute = 0; minute < 50; minute += 2) {
    tick_named("call");
    advance(120);
  }
  context({{"idleSeconds", 20}, {"micInUse", false}});
  tick_named("devices free");  // 10:50
  advance(60);
  tick_named("one minute later");
  advance(60);
  tick_named("two minutes later");
  advance(60);
  tick_named("check-in");
  auto out = run();
  EXPECT_TRUE(reminders_of(out["call"]).empty());
  EXPECT_TRUE(reminders_of(out["devices free"]).empty());
  EXPECT_TRUE(reminders_of(out["one minute later"]).empty());
  // An after-call reminder waits until the devices have been free for two minutes, 10:50 to 10:52,
  // well before its own time of 18:00. Release rewrites it as an ordinary reminder: due becomes
  // 10:52 and afterCall turns false.
  auto released = reminders_of(out["two minutes later"]);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0]["reason"], "due");
  EXPECT_EQ(released[0]["items"][0]["text"], "write up the call");
  EXPECT_EQ(released[0]["items"][0]["due"], "2025-01-06T10:52");
  EXPECT_EQ(released[0]["items"][0]["afterCall"], false);
  // The reminders went first; the offer to move and stretch follows a pass later.
  ASSERT_EQ(out["check-in"].size(), 1u);
  EXPECT_EQ(out["check-in"][0], json::parse(R"({"type":"afterCall","kinds":["move","stretch"]})"));
}

}  // namespace
}  // namespace nilora
