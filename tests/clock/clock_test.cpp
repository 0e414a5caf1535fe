/*
 * Checks the conversions between date texts, UTC milliseconds and local calendar fields, and the
 * making of row ids. Most cases sit at an edge: leap days, the first and last accepted years,
 * instants before 1970 and offsets halfway between two quarter hours. Local readings are built by
 * hand, so the results do not depend on the machine's time zone; just the last test reads the real
 * clock.
 */
#include "clock/clock.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace nilora {
namespace {

TEST(LocalDateTimeText, AcceptsRealDatesInRange) {
  // 2000 is a leap year because 400 divides it. Formatting the result again shows that no field
  // was shifted.
  for (const char* t : {"2024-02-29T23:59", "2000-02-29T00:00", "1970-01-01T00:00", "9999-12-31T23:59"}) {
    auto parsed = parse_local_datetime(t);
    ASSERT_TRUE(parsed) << t;
    EXPECT_EQ(format_local_minute(*parsed), t);
  }
}

TEST(LocalDateTimeText, RefusesImpossibleOrMalformedTexts) {
  // 2100 is not a leap year. The texts with a plus sign or a one-digit month would pass a lenient
  // number parser, so each field must be exactly its digits.
  for (const char* t : {"2025-02-29T00:00", "2100-02-29T00:00", "2025-04-31T00:00", "1969-12-31T23:59",
                        "2025-03-04T24:00", "2025-03-04T05:60", "2025-00-04T05:06", "2025-13-04T05:06",
                        "2025-03-00T05:06", "2025-3-04T05:06", "2025-03-04T05:06 ", "2025-03-04t05:06",
                        "2025-03-04 05:06", "2025/03-04T05:06", "+025-03-04T05:06", "2025-03-04T+5:06", ""}) {
    EXPECT_FALSE(parse_local_datetime(t)) << t;
  }
}

TEST(UtcInstantText, ReadsAndWrites) {
  auto base = parse_utc_iso("2025-03-04T05:06:07.089Z");
  ASSERT_TRUE(base);
  EXPECT_EQ(parse_utc_iso("2025-03-04T05:06:07.089"), base);
  // The text after the milliseconds is not applied: "+05:30" gives the same instant as "Z".
  EXPECT_EQ(parse_utc_iso("2025-03-04T05:06:07.089+05:30"), base);
  EXPECT_EQ(format_utc_iso(*base), "2025-03-04T05:06:07.089Z");
  // A missing fraction counts as 0 ms, hence 89 less than the base, and so does a malformed one on
  // the next line. Missing seconds are refused.
  EXPECT_EQ(parse_utc_iso("2025-03-04T05:06:07"), *base - 89);
  EXPECT_EQ(parse_utc_iso("2025-03-04T05:06:07.0a9Z"), *base - 89);
  EXPECT_FALSE(parse_utc_iso("2025-03-04T05:06"));
  EXPECT_FALSE(parse_utc_iso("1969-12-31T23:59:59.999Z"));

  EXPECT_EQ(format_utc_iso(0), "1970-01-01T00:00:00.000Z");
  // Rounding must go down and not toward zero, or -1 would not land in the last second of 1969.
  EXPECT_EQ(format_utc_iso(-1), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(format_utc_iso(59999), "1970-01-01T00:00:59.999Z");
}

TEST(LocalMinutes, CalendarConversion) {
  EXPECT_EQ(format_local_minute(civil_from_minutes(-1)), "1969-12-31T23:59");
  EXPECT_EQ(format_local_minute(civil_from_minutes(1440)), "1970-01-02T00:00");
  // The day count does not validate: April 31 runs over into May 1.
  EXPECT_EQ(days_from_civil({2025, 4, 31, 0, 0}), days_from_civil({2025, 5, 1, 0, 0}));
  for (int64_t m : {0LL, 12345678LL, 4102444799LL / 60, -5000000LL}) {
    EXPECT_EQ(local_minutes(civil_from_minutes(m)), m);
  }
}

TEST(LocalOffset, RoundsToQuarterHours) {
  // Builds a reading whose local clock runs ahead of UTC by the offset plus a small skew, split
  // into whole minutes and seconds.
  auto at = [](int64_t offset_seconds, int64_t skew_seconds) {
    int64_t utc_ms = 1'700'000'000'000;
    int64_t local_s = utc_ms / 1000 + offset_seconds + skew_seconds;
    ClockReading r;
    r.utc_ms = utc_ms;
    int64_t mins = local_s / 60;
    r.local = civil_from_minutes(mins);
    r.second = static_cast<int32_t>(local_s - mins * 60);
    return local_offset_minutes(r);
  };
  EXPECT_EQ(at(330 * 60, 0), 330);
  EXPECT_EQ(at(330 * 60, 1), 330);
  // 450 seconds is 7.5 minutes, exactly half a quarter hour; a half rounds away from zero on both
  // sides.
  EXPECT_EQ(at(450, 0), 15);
  EXPECT_EQ(at(-450, 0), -15);

  ClockReading now = reading_from(1'700'000'000'000, 330);
  // 05:30 less 330 minutes is midnight UTC.
  EXPECT_EQ(local_to_utc_iso(*parse_local_datetime("2025-03-04T05:30"), now), "2025-03-04T00:00:00.000Z");
}

TEST(RowIds, AreDistinctLowercaseHex) {
  std::set<std::string> seen;
  const std::regex hex("^[0-9a-f]{32}$");
  for (int i = 0; i < 1000; ++i) {
    auto id = new_id();
    EXPECT_TRUE(std::regex_match(id, hex)) << id;
    // insert reports false for an id already in the set.
    EXPECT_TRUE(seen.insert(id).second);
  }
}

// Windows hands the clock over as a file time (100 ns since 1601) and the
// local calendar fields.
TEST(SystemClock, ReadsWindowsSystemTimes) {
  constexpr uint64_t kEpoch = 116444736000000000ULL;
  // 2023-11-14T22:13:20.123Z, local clock 5 h 30 min ahead.
  auto r = reading_from_file_time(kEpoch + 1'700'000'000'123ULL * 10'000 + 9'999, {2023, 11, 15, 3, 43, 20});
  // 10,000 units of 100 ns make a millisecond, so the added 9,999 must be cut off and not rounded
  // up.
  EXPECT_EQ(r.utc_ms, 1'700'000'000'123);
  EXPECT_EQ(format_local_minute(r.local), "2023-11-15T03:43");
  EXPECT_EQ(r.second, 20);
  EXPECT_EQ(local_offset_minutes(r), 330);

  // A local year before 1970: the UTC wall clock stands in.
  r = reading_from_file_time(kEpoch + 61'500ULL * 10'000, {1969, 12, 31, 23, 59, 0});
  // 61,500 ms is one minute and 1.5 seconds, so the fields read 00:01 and second 1.
  EXPECT_EQ(format_local_minute(r.local), "1970-01-01T00:01");
  EXPECT_EQ(r.second, 1);

  // The system clock before 1970 as well.
  r = reading_from_file_time(kEpoch - 1, {1601, 1, 1, 0, 0, 0});
  // One unit before 1970 is held at 0 and does not wrap around in the unsigned subtraction.
  EXPECT_EQ(r.utc_ms, 0);
  EXPECT_EQ(format_local_minute(r.local), "1970-01-01T00:00");
  EXPECT_EQ(r.second, 0);
}

TEST(SystemClock, ReadsAConsistentReading) {
  SystemClock clock;
  auto r = clock.now();
  EXPECT_GT(r.utc_ms, 0);
  // The machine's zone is unknown here, so only the rounding to quarter hours can be checked.
  EXPECT_EQ(local_offset_minutes(r) % 15, 0);
}

}  // namespace
}  // namespace nilora
