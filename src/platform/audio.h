#pragma once
// The desktop's sound output, as the voice module uses it: one stream that
// plays a WAV image held in memory, replacing whatever plays.

#include <cstdint>
#include <vector>

namespace nilora {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Plays a 24 kHz mono 16-bit WAV image in place of whatever plays. The
  // caller keeps the image alive and unchanged until the next play or stop.
  // Answers whether playback started.
  virtual bool play(const std::vector<uint8_t>& wav) = 0;
  // Stops playback; the image may be freed once this returns.
  virtual void stop() = 0;
};

}  // namespace nilora
