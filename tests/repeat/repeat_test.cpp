/*
 * Checks the search for a repeat rule's next occurrence, the conversion of rules to and from JSON,
 * and the shift of a time into the daily window for breaks. Times go in as text through one
 * parsing helper and results are formatted back to the minute, so table rows and failure messages
 * both read as plain dates. No state is shared between the tests. The last one joins the pieces:
 * each occurrence found is shifted into the window, and the shifted time starts the next search.
 */
#include "repeat/repeat.h"

#include <gtest/gtest.h>

namespace nilora {
namespace {

// Unreadable text marks the test as failed but lets it go on with a default date. The ASSERT
// macros return without a value, so they cannot be used in a function that returns one.
LocalDateTime at(const char* text) {
  auto t = parse_local_datetime(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(LocalDateTime{});
}

struct NextCase {
  const char* name;
  RepeatRule rule;
  const char* anchor;
  const char* from;
  const char* expected;  // nullptr: no next occurrence
};

TEST(RepeatNext, AnswersTheFirstOccurrenceStrictlyAfterFrom) {
  // A 2880-minute interval anchored on 1 January at 07:30 falls on the 3rd and the 5th, so a
  // search from noon on the 4th gives the 5th. Day 15 anchored on 20 March passes over 15 March,
  // which lies before the anchor. Day 31 is cut to the length of a shorter month instead of
  // skipping it. February 2100 has 28 days, so the Tuesday after Saturday the 27th is 2 March.
  const NextCase cases[] = {
      {"hourly at an occurrence", RepeatRule::interval(60), "2025-01-06T09:00", "2025-01-06T09:00", "2025-01-06T10:00"},
      {"hourly just before the next", RepeatRule::interval(60), "2025-01-06T09:00", "2025-01-06T09:59", "2025-01-06T10:00"},
      {"hourly before the anchor", RepeatRule::interval(60), "2025-01-06T09:00", "2025-01-06T08:00", "2025-01-06T09:00"},
      {"every other day", RepeatRule::interval(2880), "2025-01-01T07:30", "2025-01-04T12:00", "2025-01-05T07:30"},
      {"month end into February", RepeatRule::monthly(31), "2025-01-31T08:00", "2025-01-31T08:00", "2025-02-28T08:00"},
      {"month end into a leap February", RepeatRule::monthly(31), "2024-01-31T08:00", "2024-01-31T08:00", "2024-02-29T08:00"},
      {"the anchor date bounds the search", RepeatRule::monthly(15), "2025-03-20T10:00", "2025-03-19T10:00", "2025-04-15T10:00"},
      {"weekdays skip the weekend", RepeatRule::weekdays(), "2025-01-06T09:00", "2025-01-10T10:00", "2025-01-13T09:00"},
      {"weekdays same day before the time", RepeatRule::weekdays(), "2025-01-06T09:00", "2025-01-10T08:59", "2025-01-10T09:00"},
      {"weekly Sunday", RepeatRule::weekly(0), "2025-01-06T09:00", "2025-01-06T09:00", "2025-01-12T09:00"},
      {"weekly Saturday", RepeatRule::weekly(6), "2025-01-06T09:00", "2025-01-06T09:00", "2025-01-11T09:00"},
      {"weekly on a non-matching due date", RepeatRule::weekly(1), "2025-01-08T10:00", "2025-01-08T09:59", "2025-01-13T10:00"},
      {"anchor later than from", RepeatRule::daily(), "2025-02-01T09:00", "2025-01-20T10:00", "2025-02-01T09:00"},
      {"daily past today's time", RepeatRule::daily(), "2025-01-01T08:00", "2025-01-10T08:00", "2025-01-11T08:00"},
      {"daily missed days are skipped", RepeatRule::daily(), "2025-01-01T08:00", "2025-01-04T09:00", "2025-01-05T08:00"},
      {"monthly 29 in a common year", RepeatRule::monthly(29), "2025-01-29T06:00", "2025-01-29T06:00", "2025-02-28T06:00"},
      {"monthly across the year end", RepeatRule::monthly(5), "2025-12-05T06:00", "2025-12-05T06:00", "2026-01-05T06:00"},
      {"weekly across a century leap rule", RepeatRule::weekly(2), "2100-02-27T12:00", "2100-02-27T12:00", "2100-03-02T12:00"},
      {"daily after the last day", RepeatRule::daily(), "9999-12-31T08:00", "9999-12-31T08:00", nullptr},
      {"interval past the last minute", RepeatRule::interval(10080), "9999-12-30T08:00", "9999-12-31T08:00", nullptr},
      {"interval on the last minute", RepeatRule::interval(5), "9999-12-31T23:54", "9999-12-31T23:54", "9999-12-31T23:59"},
  };
  for (const auto& c : cases) {
    auto next = repeat_next(c.rule, at(c.anchor), at(c.from));
    ASSERT_TRUE(next) << c.name << ": " << next.error().message();
    // Two layers are told apart: an error means the rule was refused, while a success holding an
    // empty value means the calendar ends before the next occurrence.
    if (c.expected == nullptr) {
      EXPECT_FALSE(*next) << c.name;
    } else {
      ASSERT_TRUE(*next) << c.name;
      EXPECT_EQ(format_local_minute(**next), c.expected) << c.name;
    }
  }
}

TEST(RepeatNext, RulesOutsideTheirRangesFailInsteadOfDividingOrSearching) {
  // The accepted limits appear in the other tests: 5 to 10080 minutes, weekdays 0 to 6, days 1 to
  // 31. The weekday 4294967295 would turn into -1 in a signed 32-bit number, so it has to be
  // refused before any such conversion.
  for (RepeatRule rule : {RepeatRule::interval(0), RepeatRule::interval(4), RepeatRule::interval(10081),
                          RepeatRule::weekly(7), RepeatRule::weekly(4294967295u), RepeatRule::monthly(0),
                          RepeatRule::monthly(32)}) {
    auto next = repeat_next(rule, at("2025-01-06T09:00"), at("2025-01-06T09:00"));
    ASSERT_FALSE(next) << repeat_rule_text(rule);
    EXPECT_EQ(next.error().message(), "repeat rule out of range");
  }
}

TEST(RepeatNext, EveryWeekdayAndMonthDayMatchesWithinTheBound) {
  // 1 January 2024 is a Monday and noon is past the rule's 09:00, so weekday 1 has to search a
  // full seven days, to 8 January, while weekday 2 is found the next day.
  LocalDateTime from = at("2024-01-01T12:00");
  for (uint32_t wd = 0; wd <= 6; ++wd) {
    auto next = repeat_next(RepeatRule::weekly(wd), at("2024-01-01T09:00"), from);
    ASSERT_TRUE(next && *next);
    EXPECT_EQ(weekday_of(**next), static_cast<int32_t>(wd));
  }
  // The anchor of 1 February keeps January out of the search, so each day lands in February 2024.
  // That leap month has 29 days: day 12 stays 12, while 30 and 31 come out as 29.
  for (uint32_t day = 1; day <= 31; ++day) {
    auto next = repeat_next(RepeatRule::monthly(day), at("2024-02-01T09:00"), from);
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->day, std::min<int32_t>(day, 29)) << day;
  }
}

TEST(RepeatRuleJson, WritesTheTaggedFormAndReadsItBack) {
  const std::pair<RepeatRule, const char*> cases[] = {
      {RepeatRule::daily(), R"({"freq":"daily"})"},
      {RepeatRule::weekdays(), R"({"freq":"weekdays"})"},
      {RepeatRule::weekly(1), R"({"freq":"weekly","weekday":1})"},
      {RepeatRule::monthly(31), R"({"freq":"monthly","day":31})"},
      {RepeatRule::interval(10080), R"({"freq":"interval","minutes":10080})"},
  };
  for (const auto& [rule, text] : cases) {
    EXPECT_EQ(repeat_rule_text(rule), text);
    EXPECT_EQ(repeat_rule_from_json(std::string(text)), rule) << text;
  }
}

TEST(RepeatRuleJson, ColumnReaderTreatsAnythingUnreadableAsNoRule) {
  // An unreadable column gives the same answer as a NULL one, with no error to handle. Weekday 9
  // is still read as a rule, because this reader does not check the range; repeat_next does that
  // when the rule is used.
  const std::pair<std::optional<std::string>, std::optional<RepeatRule>> cases[] = {
      {std::nullopt, std::nullopt},
      {R"({"freq":"weekly"})", std::nullopt},
      {"not json", std::nullopt},
      {"null", std::nullopt},
      {R"(["daily"])", std::nullopt},
      {R"({"freq":"yearly"})", std::nullopt},
      {R"({"freq":"weekly","weekday":-1})", std::nullopt},
      {R"({"freq":"daily"} x)", std::nullopt},
      {R"({"freq":"daily","extra":1})", RepeatRule::daily()},
      {" \n{\"freq\":\"weekly\",\"weekday\":9}\t ", RepeatRule::weekly(9)},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(repeat_rule_from_json(text), expected) << text.value_or("NULL");
  }
}

TEST(RepeatRuleJson, ArgumentReaderAnswersTheReadersMessages) {
  // Unlike the column reader, this one says what was wrong. It gets JSON that is already parsed,
  // so the messages concern types and members. A JSON null, checked after the table, is no error
  // but a success without a rule.
  const std::pair<const char*, const char*> failures[] = {
      {R"("daily")", R"(invalid type: string "daily", expected internally tagged enum RepeatRule)"},
      {"5", "invalid type: integer `5`, expected internally tagged enum RepeatRule"},
      {"{}", "missing field `freq`"},
      {R"({"freq":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"freq":"yearly"})",
       "unknown variant `yearly`, expected one of `daily`, `weekdays`, `weekly`, `monthly`, `interval`"},
      {R"({"freq":"weekly"})", "missing field `weekday`"},
      {R"({"freq":"monthly","day":"3"})", R"(invalid type: string "3", expected u32)"},
      {R"({"freq":"interval","minutes":-5})", "invalid value: integer `-5`, expected u32"},
      {R"({"freq":"interval","minutes":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"freq":"interval","minutes":1.5})", "invalid type: floating point `1.5`, expected u32"},
  };
  for (const auto& [text, message] : failures) {
    auto rule = repeat_rule_from_value(nlohmann::json::parse(text));
    ASSERT_FALSE(rule) << text;
    EXPECT_EQ(rule.error(), message);
  }
  auto none = repeat_rule_from_value(nullptr);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto extra = repeat_rule_from_value(nlohmann::json::parse(R"({"freq":"weekly","weekday":9,"x":true})"));
  ASSERT_TRUE(extra && *extra);
  EXPECT_EQ(**extra, RepeatRule::weekly(9));
}

TEST(BreakHours, ReadsTheWindowAndShiftsTimesIntoIt) {
  struct Case {
    const char* from;
    const char* until;
    const char* t;
    const char* expected;
  };
  // The start belongs to the window and the end does not: 20:59 stays, 21:00 moves to 08:00 the
  // next day. A start later than the end makes the window run over midnight, so for 21:00 to 08:00
  // both 23:00 and 07:59 stay. Equal ends leave a time unmoved. After the last day of year 9999
  // there is no morning to move to, hence the empty result.
  const Case cases[] = {
      {"08:00", "21:00", "2025-01-06T06:30", "2025-01-06T08:00"},
      {"08:00", "21:00", "2025-01-06T20:59", "2025-01-06T20:59"},
      {"08:00", "21:00", "2025-01-06T21:00", "2025-01-07T08:00"},
      {"08:00", "21:00", "2025-01-06T23:15", "2025-01-07T08:00"},
      {"08:00", "21:00", "2025-12-31T22:00", "2026-01-01T08:00"},
      {"22:00", "06:00", "2025-01-06T12:00", "2025-01-06T22:00"},
      {"08:00", "08:00", "2025-01-06T03:00", "2025-01-06T03:00"},
      {"21:00", "08:00", "2025-01-06T23:00", "2025-01-06T23:00"},
      {"21:00", "08:00", "2025-01-06T07:59", "2025-01-06T07:59"},
      {"21:00", "08:00", "2025-01-06T08:00", "2025-01-06T21:00"},
      {"21:00", "08:00", "2025-01-06T12:00", "2025-01-06T21:00"},
      // One hour digit does not read as a clock time: the window starts at midnight.
      {"8:00", "21:00", "2025-01-06T22:00", "2025-01-07T00:00"},
      {"08:00", "21:00", "9999-12-31T22:00", nullptr},
  };
  for (const auto& c : cases) {
    auto shifted = shift_into_break_hours(break_hours_window(c.from, c.until), at(c.t));
    if (c.expected == nullptr) {
      EXPECT_FALSE(shifted) << c.t;
    } else {
      ASSERT_TRUE(shifted) << c.t;
      EXPECT_EQ(format_local_minute(*shifted), c.expected) << c.from << "-" << c.until << " " << c.t;
    }
  }
  EXPECT_EQ(break_hours_window("8:00", "25:00"), (BreakHours{0, 0}));
}

TEST(BreakHours, ShiftingKeepsTheIntervalPhase) {
  const BreakHours window = break_hours_window("08:00", "21:00");
  const RepeatRule hourly = RepeatRule::interval(60);
  const LocalDateTime anchor = at("2025-01-06T09:00");
  std::vector<std::string> seen;
  LocalDateTime from = at("2025-01-06T19:30");
  // From 19:30 the first occurrence is 20:00, inside the window. The next, 21:00, is the excluded
  // end and moves to 08:00. The search from there gives 09:00, because the anchor is never
  // replaced by a shifted time.
  for (int i = 0; i < 3; ++i) {
    auto next = repeat_next(hourly, anchor, from);
    ASSERT_TRUE(next && *next);
    auto kept = shift_into_break_hours(window, **next);
    ASSERT_TRUE(kept);
    seen.push_back(format_local_minute(*kept));
    from = *kept;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2025-01-06T20:00", "2025-01-07T08:00", "2025-01-07T09:00"}));
  // The hours apply to intervals shorter than a day, so the answer changes between 1439 and 1440
  // minutes.
  EXPECT_TRUE(keeps_break_hours(RepeatRule::interval(1439)));
  EXPECT_FALSE(keeps_break_hours(RepeatRule::interval(1440)));
  EXPECT_FALSE(keeps_break_hours(RepeatRule::daily()));
  EXPECT_FALSE(keeps_break_hours(std::nullopt));
}

}  // namespace
}  // namespace nilora
