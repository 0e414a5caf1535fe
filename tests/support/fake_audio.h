#pragma once
// A sound output that records every hand-over instead of playing it: the
// image's length and its largest sample, or a stop.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio.h"

namespace nilora {

class FakeAudioOutput final : public AudioOutput {
 public:
  struct Entry {
    bool stop = false;
    std::vector<uint8_t> wav;  // a copy of what was handed over
  };

  bool play(const std::vector<uint8_t>& wav) override {
    std::lock_guard lock(mutex_);
    log_.push_back({false, wav});
    return !failing_;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    log_.push_back({true, {}});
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
  mutable std::mutex mutex_;
  std::vector<Entry> log_;
  bool failing_ = false;
};

}  // namespace nilora
