#pragma once
// Virtual frame time: a sleep moves time on to its deadline at once, so a
// minute-long movement ends at once, every frame counted.

#include <atomic>
#include <cstdint>

#include "platform/frame_clock.h"

namespace nilora {

class FakeFrameClock final : public FrameClock {
 public:
  int64_t now_us() override { return now_.load(); }
  void sleep_until_us(int64_t deadline_us) override {
    ++sleeps_;
    int64_t cur = now_.load();
    while (cur < deadline_us && !now_.compare_exchange_weak(cur, deadline_us)) {
    }
  }
  void advance_us(int64_t us) { now_ += us; }
  int64_t sleeps() const { return sleeps_.load(); }

 private:
  std::atomic<int64_t> now_{1'000'000'000};
  std::atomic<int64_t> sleeps_{0};
};

}  // namespace nilora
