// The clock's wall time and random source on Linux.
#include <sys/random.h>

#include <ctime>

#include "clock/clock.h"
#include "clock/system_source.h"

namespace nilora {

size_t system_random_bytes(void* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    // getrandom may fill less than asked, so each round goes on behind the bytes already there. An
    // error or 0 ends the loop with a short count, on which hash_once falls back.
    ssize_t r = getrandom(static_cast<char*>(out) + got, size - got, 0);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

ClockReading SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  int64_t utc_ms = ts.tv_sec < 0 ? 0 : static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  // The local fields come from the same timespec as utc_ms, so the two cannot drift apart between
  // readings.
  time_t secs = static_cast<time_t>(ts.tv_sec);
  tm lt{};
  localtime_r(&secs, &lt);
  ClockReading r;
  r.utc_ms = utc_ms;
  // tm_year counts from 1900 and tm_mon from 0; the year is tested while still signed, before the
  // unsigned cast.
  if (lt.tm_year + 1900 >= 1970) {
    if (auto local = make_local_datetime(static_cast<uint32_t>(lt.tm_year + 1900), static_cast<uint32_t>(lt.tm_mon + 1),
                                         static_cast<uint32_t>(lt.tm_mday), static_cast<uint32_t>(lt.tm_hour),
                                         static_cast<uint32_t>(lt.tm_min))) {
      r.local = *local;
      r.second = lt.tm_sec > 59 ? 59 : lt.tm_sec;
      return r;
    }
  }
  // A local year outside 1970-9999: the UTC wall clock stands in.
  r.local = civil_from_minutes(utc_ms / 60000);
  r.second = static_cast<int32_t>((utc_ms % 60000) / 1000);
  return r;
}

}  // namespace nilora
