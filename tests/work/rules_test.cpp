// The pure rules of the work list: the text rule, the 04:00 business day, the
// page offset and the report's day modifier and rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "work/business_day.h"
#include "work/records.h"
#include "work/report.h"
#include "work/snapshot.h"

namespace nilora {
namespace {

// Repeats whole units, not bytes, so n counts characters even when one takes several bytes: 500 of
// the three-byte letter below make 1500 bytes that must still fit a limit of 500.
std::string repeat(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

// Length is measured after trimming and in characters: a space, 500 letters and an ideographic
// space pass at a limit of 500. A blank text is refused when `required` is true and answered as an
// empty string otherwise. Space inside the text is kept.
TEST(WorkText, TrimsUnicodeSpaceAndCountsCharacters) {
  const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80", line_sep = "\xE2\x80\xA8";
  const std::string devanagari = "\xE0\xA4\x95";  // three bytes, one character
  struct Case {
    std::string text;
    size_t max;
    bool required;
    std::string want;  // the cleaned text, or the refusal
  } cases[] = {
      {"  plan the week \t\n", 500, true, "plan the week"},
      {" \t\r\n ", 500, true, "Enter some text first"},
      {nbsp + ideographic + line_sep, 500, true, "Enter some text first"},
      {nbsp + "call Asha" + ideographic, 500, true, "call Asha"},
      {"inner" + nbsp + "space", 500, true, "inner" + nbsp + "space"},
      {"   ", 2000, false, ""},
      {repeat("a", 500), 500, true, repeat("a", 500)},
      {repeat("a", 501), 500, true, "That text is too long"},
      {" " + repeat("a", 500) + ideographic, 500, true, repeat("a", 500)},
      {repeat(devanagari, 500), 500, true, repeat(devanagari, 500)},
      {repeat(devanagari, 501), 500, true, "That text is too long"},
      {repeat("x", 100), 100, true, repeat("x", 100)},
      {repeat("x", 101), 100, true, "That text is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto r = check_text(c.text, c.max, c.required);
    if (r) {
      EXPECT_EQ(*r, c.want);
    } else {
      // `want` holds either outcome, so a text that is wrongly accepted fails in the branch above,
      // where it is compared with the refusal message.
      EXPECT_EQ(r.error().kind(), AppError::Kind::Invalid);
      EXPECT_EQ(r.error().message(), c.want);
    }
  }
}

// Before 04:00 the time still belongs to the previous date. At 01:00 on 6 March the business day
// is the 5th, so "tomorrow" is the 6th, the calendar date already on the clock.
TEST(BusinessDay, StartsAtFourInTheMorning) {
  struct Case {
    const char* local;
    const char* day;
    const char* tomorrow;  // what the "tomorrow" action plans for
  } cases[] = {
      {"2025-03-05T03:59", "2025-03-04", "2025-03-05"},
      {"2025-03-05T04:00", "2025-03-05", "2025-03-06"},
      {"2024-03-01T00:30", "2024-02-29", "2024-03-01"},
      {"2025-01-01T02:00", "2024-12-31", "2025-01-01"},
      {"2025-03-06T01:00", "2025-03-05", "2025-03-06"},
      {"2025-03-06T10:00", "2025-03-06", "2025-03-07"},
      {"2024-02-28T23:59", "2024-02-28", "2024-02-29"},
      {"2023-03-01T03:00", "2023-02-28", "2023-03-01"},
      {"1970-01-02T00:00", "1970-01-01", "1970-01-02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    const LocalDateTime t = *parse_local_datetime(c.local);
    const LocalDateTime b = business_day_time(t);
    EXPECT_EQ(format_local_day(b), c.day);
    // Only the date moves back: 03:59 on 5 March becomes 03:59 on 4 March.
    EXPECT_EQ(b.hour, t.hour);
    EXPECT_EQ(b.minute, t.minute);
    EXPECT_EQ(format_local_day(next_business_day(b)), c.tomorrow);
    // The 59 extra seconds check that 03:59:59 still falls on the earlier day.
    EXPECT_EQ(business_day(reading_from(local_minutes(t) * 60000 + 59000, 0)), c.day);
  }
}

// The used offset is the request rounded down to a multiple of 50 and capped at the start of the
// last page that has rows. With 100 rows a request for 100 gives 50, because row 100 does not
// exist. In the largest case, adding another 50 to 4294967250 would overflow 32 bits.
TEST(WorkPaging, OffsetStaysOnTheLastPageAndNeverWraps) {
  struct Case {
    uint32_t requested, total, used;
  } cases[] = {
      {0, 0, 0},          {200, 0, 0},         {4294967295u, 0, 0}, {75, 120, 50},  {1000, 120, 100},
      {100, 100, 50},     {49, 100, 0},        {50, 51, 50},        {50, 50, 0},    {4294967295u, 1, 0},
      {4294967295u, 4294967295u, 4294967250u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " of " + std::to_string(c.total));
    EXPECT_EQ(page_offset(c.requested, c.total), c.used);
  }
}

// The modifier carries a sign even for zero. Halves round up, so 2.5 gives 3; negative values and
// NaN give 0, and values too large for 32 bits stop at 4294967295.
TEST(ReportRules, DayModifierAndRounding) {
  EXPECT_EQ(day_modifier(330), "+330 minutes");
  EXPECT_EQ(day_modifier(-300), "-300 minutes");
  EXPECT_EQ(day_modifier(0), "+0 minutes");
  struct Case {
    double value;
    uint32_t want;
  } cases[] = {{0.5, 1}, {1.49, 1}, {2.5, 3}, {44.666, 45}, {-0.4, 0}, {-12.0, 0}, {4294967294.6, 4294967295u},
               {1e12, 4294967295u}, {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(round_to_count(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace nilora
