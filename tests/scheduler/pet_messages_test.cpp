/*
 * Pins down the exact JSON text that the scheduler sends for the pet's state and its messages.
 * Tables pair a value with its full expected string, so a change in key order, null handling or
 * escaping fails a test. Smaller tests cover the comparison of two states, bytes that are not
 * UTF-8, and nudge kind names in both directions.
 */
#include "scheduler/pet_messages.h"

#include <gtest/gtest.h>

namespace nilora {
namespace {

using ojson = nlohmann::ordered_json;

// An ordered_json keeps insertion order, so the assignments below fix the key order seen in the
// expected strings; a plain json object would sort the keys by name.
ojson reminder_item(std::string text) {
  ojson r = ojson::object();
  r["id"] = "0123456789abcdef0123456789abcdef";
  r["text"] = std::move(text);
  r["due"] = "2026-03-04T09:30";
  r["repeat"] = nullptr;
  r["status"] = "active";
  r["nextDue"] = "2026-03-04T09:30";
  r["snoozedUntil"] = nullptr;
  r["afterCall"] = false;
  return r;
}

TEST(PetStateJson, StatesAreWrittenWithEveryKeyInOrder) {
  struct Case {
    const char* name;
    PetState state;
    const char* expected;
  };
  // Each field differs from its default, so one that the writer skips shows up. The pause end of
  // -5 shows that a negative time is written as a number; null stands for an absent value.
  PetState busy{.meeting = true,
                .dnd = true,
                .focus = FocusShown{1767225600000, 25},
                .held = 3,
                .resting = true,
                .low_motion = true,
                .away = true,
                .nudges_paused_until_ms = -5};
  const Case cases[] = {
      {"initial", PetState{},
       R"({"meeting":false,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":false,"nudgesPausedUntilMs":null})"},
      {"everything set", busy,
       R"({"meeting":true,"dnd":true,"focus":{"endsAtMs":1767225600000,"minutes":25},"held":3,"resting":true,"lowMotion":true,"away":true,"nudgesPausedUntilMs":-5})"},
  };
  for (const auto& c : cases) EXPECT_EQ(pet_state_payload(c.state), c.expected) << c.name;
}

TEST(PetStateJson, ChangeDetectionLooksAtEveryField) {
  const PetState base{};
  std::vector<std::pair<const char*, PetState>> changed;
  // Copies the default state and applies one edit, so a comparison that ignores a field fails
  // under that field's name.
  auto with = [&](const char* name, auto edit) {
    PetState s = base;
    edit(s);
    changed.emplace_back(name, s);
  };
  with("meeting", [](PetState& s) { s.meeting = true; });
  with("dnd", [](PetState& s) { s.dnd = true; });
  with("held 0 to 1", [](PetState& s) { s.held = 1; });
  with("resting", [](PetState& s) { s.resting = true; });
  with("lowMotion", [](PetState& s) { s.low_motion = true; });
  with("away", [](PetState& s) { s.away = true; });
  with("focus appears", [](PetState& s) { s.focus = FocusShown{10, 25}; });
  // Zero is a set value, not an empty optional, so this must differ from having no pause.
  with("pause appears", [](PetState& s) { s.nudges_paused_until_ms = 0; });
  for (const auto& [name, s] : changed) EXPECT_TRUE(pet_state_changed(s, base)) << name;
  EXPECT_FALSE(pet_state_changed(base, PetState{}));

  auto focused = [](int64_t ends, uint32_t minutes) {
    PetState s;
    s.focus = FocusShown{ends, minutes};
    return s;
  };
  // Both sides have a focus here, so its contents must be compared too: 25 against 30 minutes and
  // an end of 10 against 11 are changes, while equal values are not.
  EXPECT_TRUE(pet_state_changed(focused(10, 25), focused(10, 30)));
  EXPECT_TRUE(pet_state_changed(focused(10, 25), focused(11, 25)));
  EXPECT_FALSE(pet_state_changed(focused(10, 25), focused(10, 25)));
}

TEST(PetMessageJson, EveryVariantIsWrittenExactly) {
  ojson summary = ojson::object();
  for (const char* key : {"remindersDone", "focusMinutes", "breaksTaken", "checkinsDone", "openCount", "daysTogether"})
    summary[key] = 1;
  struct Case {
    PetMessage message;
    const char* expected;
  };
  // Kinds come out in the order given: break, move, water is not sorted into kNudgeKinds order. An
  // absent optional becomes null rather than a missing key, and the time 7, 5 is padded to 07:05.
  const Case cases[] = {
      {RemindersMessage{{reminder_item("Call \"Mum\" \\ home")}, ReminderReason::CatchUp},
       R"({"type":"reminders","items":[{"id":"0123456789abcdef0123456789abcdef","text":"Call \"Mum\" \\ home","due":"2026-03-04T09:30","repeat":null,"status":"active","nextDue":"2026-03-04T09:30","snoozedUntil":null,"afterCall":false}],"reason":"catchUp"})"},
      {RemindersMessage{{}, ReminderReason::AfterBusy}, R"({"type":"reminders","items":[],"reason":"afterBusy"})"},
      {RemindersMessage{{}, ReminderReason::Due}, R"({"type":"reminders","items":[],"reason":"due"})"},
      {NudgeMessage{{NudgeKind::Break, NudgeKind::Move, NudgeKind::Water}},
       R"({"type":"nudge","kinds":["break","move","water"]})"},
      {NudgePreviewMessage{NudgeKind::Eyes}, R"({"type":"nudgePreview","kind":"eyes"})"},
      {LessOftenMessage{NudgeKind::Stretch}, R"({"type":"lessOften","kind":"stretch"})"},
      {FocusDoneMessage{25, {}, std::nullopt}, R"({"type":"focusDone","minutes":25,"kinds":[],"task":null})"},
      {FocusDoneMessage{50, {NudgeKind::Eyes}, FocusTaskRef{"abc", 7}},
       R"({"type":"focusDone","minutes":50,"kinds":["eyes"],"task":{"id":"abc","version":7}})"},
      {WelcomeBackMessage{}, R"({"type":"welcomeBack","breakMinutes":null})"},
      {WelcomeBackMessage{90}, R"({"type":"welcomeBack","breakMinutes":90})"},
      {MilestoneMessage{30}, R"({"type":"milestone","days":30})"},
      {AfterCallMessage{{NudgeKind::Water, NudgeKind::Stretch}}, R"({"type":"afterCall","kinds":["water","stretch"]})"},
      {DayStartMessage{2, 1, std::nullopt, 4}, R"({"type":"dayStart","count":2,"open":1,"firstAt":null,"tasks":4})"},
      {DayStartMessage{1, 0, LocalDateTime{2026, 1, 5, 7, 5}, 0},
       R"({"type":"dayStart","count":1,"open":0,"firstAt":"2026-01-05T07:05","tasks":0})"},
      {DayEndMessage{summary, 3, true},
       R"({"type":"dayEnd","summary":{"remindersDone":1,"focusMinutes":1,"breaksTaken":1,"checkinsDone":1,"openCount":1,"daysTogether":1},"tasks":3,"again":true})"},
      {UpdateMessage{"1.4.0"}, R"({"type":"update","version":"1.4.0"})"},
  };
  for (const auto& c : cases) {
    const std::string text = pet_message_payload(c.message);
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
  }
}

TEST(PetMessageJson, InvalidUtf8IsReplacedNotFatal) {
  // The four bytes end in 0xFF, which cannot occur in UTF-8. The JSON library's default dump
  // throws on it; here it must become U+FFFD, the bytes EF BF BD.
  PetMessage m = UpdateMessage{std::string("1.0\xff", 4)};
  EXPECT_EQ(pet_message_payload(m), "{\"type\":\"update\",\"version\":\"1.0\xEF\xBF\xBD\"}");
  // 0xC3 opens a two-byte sequence that the text never completes, and here it sits inside a nested
  // item.
  PetMessage r = RemindersMessage{{reminder_item(std::string("a\xc3", 2))}, ReminderReason::Due};
  const std::string text = pet_message_payload(r);
  EXPECT_NE(text.find("a\xEF\xBF\xBD"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(text));
}

TEST(NudgeKinds, NamesRoundTripInOrder) {
  const char* names[] = {"move", "eyes", "water", "stretch", "break"};
  // The bound comes from kNudgeKindCount, so names needs one entry per kind, in kNudgeKinds order.
  for (size_t i = 0; i < kNudgeKindCount; ++i) {
    EXPECT_EQ(nudge_kind_name(kNudgeKinds[i]), names[i]);
    EXPECT_EQ(parse_nudge_kind(names[i]), kNudgeKinds[i]);
  }
  // Matching is case-sensitive, and an unknown name gives nullopt instead of a fallback kind.
  EXPECT_EQ(parse_nudge_kind("Move"), std::nullopt);
  EXPECT_EQ(parse_nudge_kind(""), std::nullopt);
}

}  // namespace
}  // namespace nilora
