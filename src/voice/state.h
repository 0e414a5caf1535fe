#pragma once
// The sound being played: the robot's voice clip and an interface sound,
// mixed into one WAV image. Guarded by its own lock, taken after the
// scheduler-state lock when both are needed.

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/lock.h"

namespace nilora {

// One sound being played: mono 16-bit samples at 24,000 Hz.
struct VoiceTrack {
  std::vector<int16_t> samples;
  int64_t started_at_ms = 0;  // monotonic
  uint32_t gain = 100;        // 0 to 100
};

struct VoiceState {
  std::vector<uint8_t> mixed_wav;  // the WAV image now being played
  std::optional<VoiceTrack> voice_track;
  std::optional<VoiceTrack> ui_track;
  std::optional<int64_t> last_clip_at;  // monotonic ms
};

struct Voice {
  Guarded<VoiceState> state;
};

}  // namespace nilora
