#pragma once
// A sound output that records every hand-over instead of playing it: the
// image's length and its largest sample, or a stop. It takes samples as the
// clock moves, 24 a millisecond from the hand-over (or from a set delay after
// it, as a sound server that is slow to start a stream), and the listener hears
// them a set time after they were taken, as from a sound server's buffer.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "platform/audio.h"

namespace nilora {

class FakeAudioOutput final : public AudioOutput {
 public:
  struct Entry {
    bool stop = false;
    std::vector<uint8_t> wav;  // a copy of what was handed over
  };

  explicit FakeAudioOutput(Clock& clock) : clock_(clock) {}

  bool play(const std::vector<uint8_t>& wav) override {
    const int64_t now = clock_.monotonic_ms();
    std::lock_guard lock(mutex_);
    log_.push_back({false, wav});
    samples_ = failing_ || wav.size() < 44 ? 0 : (wav.size() - 44) / 2;
    started_ms_ = now;
    return !failing_;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    log_.push_back({true, {}});
    samples_ = 0;
  }
  size_t taken() override {
    const int64_t now = clock_.monotonic_ms();
    std::lock_guard lock(mutex_);
    const auto elapsed = static_cast<size_t>(std::max<int64_t>(0, now - started_ms_ - delay_ms_));
    return std::min(samples_, elapsed * 24);
  }
  size_t heard() override {
    const size_t t = taken();
    std::lock_guard lock(mutex_);
    return t - std::min(t, static_cast<size_t>(held_ms_) * 24);
  }
  // What was taken is heard `ms` later.
  void set_held_ms(int64_t ms) {
    std::lock_guard lock(mutex_);
    held_ms_ = ms;
  }
  // Each later image is taken from `ms` after its hand-over on.
  void set_start_delay_ms(int64_t ms) {
    std::lock_guard lock(mutex_);
    delay_ms_ = ms;
  }
  // Later plays answer false (no device, server gone).
  void set_failing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  std::vector<Entry> take_log() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }
  // The images handed over, without the stops.
  std::vector<std::vector<uint8_t>> plays() const {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& e : log_)
      if (!e.stop) out.push_back(e.wav);
    return out;
  }

  static int32_t peak(const std::vector<uint8_t>& wav) {
    int32_t peak = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
      int16_t s;
      std::memcpy(&s, wav.data() + i, 2);
      peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
    }
    return peak;
  }
  // [{"wav":BYTES,"peak":LARGEST_ABS_SAMPLE} or "stop", ...]
  nlohmann::json to_json() const {
    std::lock_guard lock(mutex_);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : log_) {
      if (e.stop) out.push_back("stop");
      else out.push_back({{"wav", e.wav.size()}, {"peak", peak(e.wav)}});
    }
    return out;
  }

 private:
  Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> log_;
  bool failing_ = false;
  size_t samples_ = 0;  // of the image playing
  int64_t started_ms_ = 0;
  int64_t delay_ms_ = 0;
  int64_t held_ms_ = 0;
};

}  // namespace nilora
