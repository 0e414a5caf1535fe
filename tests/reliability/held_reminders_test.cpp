// A reminder that comes due during a call waits until the call ends; the
// program may be quit or killed meanwhile, and the reminder must still be
// shown after the next start.

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "clock/clock.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gives its harness children one data folder, so a restart is simply another child
// started on that folder: whatever a later child knows of a reminder it must have read from disk.
// The context is sent anew to each child.
class HeldReminders : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-held-test-" + new_id());
  void TearDown() override { fs::remove_all(root); }

  // `now` sets the child's starting clock, so a restart can take place later in the day without
  // any waiting. The earlier child must have ended before the next one is started on the same
  // folder.
  std::unique_ptr<Child> start(const char* now) {
    return std::make_unique<Child>(
        std::vector<std::string>{NILORA_HARNESS_PATH, "--data-dir", (root / "data").string(), "--now", now});
  }
  // Sends one request and answers its lines up to the final ok or error.
  static std::vector<json> request(Child& c, const json& line) {
    EXPECT_TRUE(c.send(line.dump()));
    std::vector<json> out;
    while (auto text = c.read_line()) {
      out.push_back(json::parse(*text));
      // Event lines may come before the final one, so they are collected too; the final line ends
      // up last, which is why callers read the result from `back()`.
      if (out.back().contains("ok") || out.back().contains("error")) break;
    }
    EXPECT_FALSE(out.empty() || out.back().contains("error")) << line.dump() << " -> " << json(out).dump();
    return out;
  }
  // Keeps just the payloads of pet messages of type `reminders`; other events, other messages and
  // the final ok line are dropped, so an empty result means that no reminder was shown.
  static std::vector<json> reminder_messages(const std::vector<json>& lines) {
    std::vector<json> out;
    for (const auto& l : lines) {
      if (l.value("event", "") == "pet://message" && l["payload"].value("type", "") == "reminders")
        out.push_back(l["payload"]);
    }
    return out;
  }
};

TEST_F(HeldReminders, AReminderHeldByACallIsShownAfterAQuitOrACrash) {
  for (const bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "killed during the call" : "quit during the call");
    // The second pass must not find the reminder left by the first.
    fs::remove_all(root);
    std::string id;
    {
      auto first = start("2025-01-06T09:00:00");
      request(*first, {{"context", {{"idleSeconds", 20}}}});
      auto made = request(*first, {{"call", "reminder_create"}, {"args", {{"text", "send the report"}, {"due", "2025-01-06T10:00"}}}});
      id = made.back()["ok"]["id"];
      request(*first, {{"context", {{"micInUse", true}}}});
      // Moves the clock to the exact due minute; the tick that follows is the pass that finds the
      // reminder due and holds it.
      request(*first, {{"clock", "2025-01-06T10:00:00"}});
      auto during = request(*first, {{"tick", true}});
      EXPECT_TRUE(reminder_messages(during).empty()) << "held while the microphone is in use";
      auto state = request(*first, {{"call", "pet_state"}, {"args", json::object()}});
      EXPECT_EQ(state.back()["ok"]["held"], 1);
      if (crash) {
        // A kill leaves no time to save at exit, so the held state must already be on disk once
        // the tick was answered.
        first->kill_now();
      } else {
        EXPECT_EQ(first->finish(), 0);
      }
    }
    auto next = start("2025-01-06T10:20:00");
    request(*next, {{"context", {{"idleSeconds", 20}, {"micInUse", false}}}});
    auto shown = reminder_messages(request(*next, {{"tick", true}}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["reason"], "afterBusy");
    ASSERT_EQ(shown[0]["items"].size(), 1u);
    EXPECT_EQ(shown[0]["items"][0]["id"], id);
    EXPECT_EQ(shown[0]["items"][0]["nextDue"], nullptr) << "re-armed once, when it came due";
    // Shown once: neither the next pass nor the next start shows it again.
    EXPECT_TRUE(reminder_messages(request(*next, {{"tick", true}})).empty());
    EXPECT_EQ(next->finish(), 0);
    auto again = start("2025-01-06T10:30:00");
    request(*again, {{"context", {{"idleSeconds", 20}}}});
    EXPECT_TRUE(reminder_messages(request(*again, {{"tick", true}})).empty());
    EXPECT_EQ(again->finish(), 0);
  }
}

// Here `notPresent` stands in the way instead of the microphone, and the reminder is cleared by
// its id before the quit.
TEST_F(HeldReminders, AReminderClearedFromTheListWhileHeldStaysUnshownAfterARestart) {
  auto first = start("2025-01-06T09:00:00");
  request(*first, {{"context", {{"idleSeconds", 20}, {"notPresent", true}}}});
  auto made = request(*first, {{"call", "reminder_create"}, {"args", {{"text", "water"}, {"due", "2025-01-06T09:30"}}}});
  const std::string id = made.back()["ok"]["id"];
  request(*first, {{"clock", "2025-01-06T09:30:00"}});
  request(*first, {{"tick", true}});
  request(*first, {{"call", "reminders_clear_list"}, {"args", {{"ids", {id}}}}});
  request(*first, {{"tick", true}});
  EXPECT_EQ(first->finish(), 0);
  auto next = start("2025-01-06T09:40:00");
  request(*next, {{"context", {{"idleSeconds", 20}, {"notPresent", false}}}});
  EXPECT_TRUE(reminder_messages(request(*next, {{"tick", true}})).empty());
  auto state = request(*next, {{"call", "pet_state"}, {"args", json::object()}});
  // A count of 0 shows that the reminder is gone, not merely still waiting.
  EXPECT_EQ(state.back()["ok"]["held"], 0);
  EXPECT_EQ(next->finish(), 0);
}

}  // namespace
}  // namespace nilora::reliability
