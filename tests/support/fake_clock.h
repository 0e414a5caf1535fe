#pragma once
// A clock that stands still until told to move: the harness and the tests set
// the local wall-clock time and move it on; the monotonic clock moves with
// every advance.

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "clock/clock.h"

namespace nilora {

class FakeClock final : public Clock {
 public:
  // Starts at `utc_ms` with the local wall clock `offset_minutes` ahead of UTC.
  explicit FakeClock(int64_t utc_ms = 0, int64_t offset_minutes = 0) : utc_ms_(utc_ms), offset_(offset_minutes) {}

  ClockReading now() override {
    std::lock_guard lock(mutex_);
    return reading_from(utc_ms_, offset_);
  }
  int64_t monotonic_ms() override {
    std::lock_guard lock(mutex_);
    return mono_ms_;
  }

  // Sets the local wall-clock time (the monotonic clock does not move).
  void set_local(const LocalDateTime& t, int32_t second) {
    std::lock_guard lock(mutex_);
    utc_ms_ = (local_minutes(t) * 60 + second - offset_ * 60) * 1000;
  }
  // The same from a "YYYY-MM-DDTHH:MM" text.
  void set_local(std::string_view text, int32_t second = 0) {
    const auto t = parse_local_datetime(text);
    if (!t) throw std::invalid_argument("not a local time: " + std::string(text));
    set_local(*t, second);
  }
  void set_utc_ms(int64_t utc_ms) {
    std::lock_guard lock(mutex_);
    utc_ms_ = utc_ms;
  }
  // Moves both clocks on.
  void advance_ms(int64_t ms) {
    std::lock_guard lock(mutex_);
    utc_ms_ += ms;
    mono_ms_ += ms;
  }
  void set_offset_minutes(int64_t offset) {
    std::lock_guard lock(mutex_);
    offset_ = offset;
  }

 private:
  std::mutex mutex_;
  int64_t utc_ms_;
  int64_t offset_;
  int64_t mono_ms_ = 1'000'000;  // well away from 0, like a machine that has been up a while
};

}  // namespace nilora
