/*
 * Steps between days by adding or taking 1440 minutes, so month and year ends carry over in the
 * conversion back.
 */
#include "work/business_day.h"

namespace nilora {

namespace {
constexpr int kDayStartHour = 4;
}  // namespace

LocalDateTime business_day_time(const LocalDateTime& local) {
  if (local.hour >= kDayStartHour) return local;
  // 1 March 03:59 becomes 03:59 on the last day of February.
  return civil_from_minutes(local_minutes(local) - 1440);
}

LocalDateTime next_business_day(const LocalDateTime& business_time) {
  return civil_from_minutes(local_minutes(business_time) + 1440);
}

std::string business_day(const ClockReading& now) { return format_local_day(business_day_time(now.local)); }

}  // namespace nilora
