#pragma once
// The business day: the work list and the daily plan count a day from 04:00
// local time, so that work done after midnight still belongs to the evening
// before. Everything else counts days from midnight.

#include <string>

#include "clock/clock.h"

namespace nilora {

// The same clock time one day earlier when the hour is 0 to 3, else the time
// itself (seconds are never part of a LocalDateTime).
LocalDateTime business_day_time(const LocalDateTime& local);

// The next business day at the same clock time.
LocalDateTime next_business_day(const LocalDateTime& business_time);

// The business day of a reading as "YYYY-MM-DD".
std::string business_day(const ClockReading& now);

}  // namespace nilora
