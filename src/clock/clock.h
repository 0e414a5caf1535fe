#pragma once
// Time texts, local wall-clock arithmetic and row ids.
//
// Moments of record are UTC instants ("YYYY-MM-DDTHH:MM:SS.sssZ"); what the user
// plans by the wall clock is a floating local minute ("YYYY-MM-DDTHH:MM") with no
// zone. Local arithmetic runs in whole minutes since 1970-01-01T00:00.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nilora {

struct LocalDateTime {
  int32_t year = 1970;
  int32_t month = 1;
  int32_t day = 1;
  int32_t hour = 0;
  int32_t minute = 0;
  bool operator==(const LocalDateTime&) const = default;
};

struct ClockReading {
  int64_t utc_ms = 0;  // ms since the epoch, 0 before 1970
  LocalDateTime local;
  int32_t second = 0;  // local second, 0 to 59
};

// The wall clock and a monotonic clock, replaceable in tests and the harness.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
  virtual int64_t monotonic_ms() = 0;
};

// The operating system's clocks.
class SystemClock final : public Clock {
 public:
  ClockReading now() override;
  int64_t monotonic_ms() override;
};

std::string new_id();

std::string format_utc_iso(int64_t epoch_ms);
std::optional<int64_t> parse_utc_iso(std::string_view text);

std::optional<LocalDateTime> parse_local_datetime(std::string_view text);
std::optional<LocalDateTime> make_local_datetime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                                                 uint32_t minute);
// "HH:MM" with hour 0-23 and minute 0-59; answers minutes since midnight.
std::optional<int32_t> parse_clock_time(std::string_view text);

std::string format_local_minute(const LocalDateTime& t);
std::string format_local_day(const LocalDateTime& t);

int64_t days_from_civil(const LocalDateTime& t);
int64_t local_minutes(const LocalDateTime& t);
LocalDateTime civil_from_minutes(int64_t minutes);

int64_t local_offset_minutes(const ClockReading& now);
std::string local_to_utc_iso(const LocalDateTime& t, const ClockReading& now);

// A reading from epoch milliseconds and a local wall clock expressed as an offset;
// used by fakes and by the real clock's fallback.
ClockReading reading_from(int64_t utc_ms, int64_t offset_minutes);

// The local fields of a system clock reading (on Windows, GetLocalTime's).
struct SystemLocalTime {
  uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// A reading from a system time in 100-nanosecond units since 1601-01-01 UTC
// (Windows' file time) and the local time read just after it. A system time
// before 1970 gives 0; a local year outside 1970-9999 lets the UTC wall clock
// stand in.
ClockReading reading_from_file_time(uint64_t file_time, const SystemLocalTime& local);

}  // namespace nilora
