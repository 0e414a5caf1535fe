#pragma once
// The clock a movement's frames are timed by: monotonic microseconds and a
// sleep until a deadline. The program's sleeps for real; the harness's moves
// virtual time on, so that a long movement ends at once.

#include <chrono>
#include <cstdint>
#include <thread>

namespace nilora {

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual int64_t now_us() = 0;
  virtual void sleep_until_us(int64_t deadline_us) = 0;
};

class SteadyFrameClock final : public FrameClock {
 public:
  int64_t now_us() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleep_until_us(int64_t deadline_us) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline_us)));
  }
};

}  // namespace nilora
