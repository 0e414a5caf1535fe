#pragma once
// The sound being played: the robot's voice clip and an interface sound,
// mixed into one WAV image. Guarded by its own lock, taken after the
// scheduler-state lock when both are needed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/lock.h"

namespace nilora {

// One sound being played: mono 16-bit samples at 24,000 Hz. Where it stands
// is counted in what the output has taken, not in time since the call: a sound
// server may start a sound well after it was handed over.
struct VoiceTrack {
  std::vector<int16_t> samples;
  size_t played = 0;    // samples taken by the output before the image now playing
  uint32_t gain = 100;  // 0 to 100
};

struct VoiceState {
  std::vector<uint8_t> mixed_wav;  // the WAV image last handed to the output
  std::optional<VoiceTrack> voice_track;
  std::optional<VoiceTrack> ui_track;
  std::optional<int64_t> last_clip_at;  // monotonic ms
};

struct Voice {
  Guarded<VoiceState> state;
};

}  // namespace nilora
