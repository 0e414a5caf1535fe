#pragma once
// Sound output through PlaySoundW, which plays one sound at a time: the WAV
// image handed over stays alive here until the sound is stopped or replaced.
// The stops of the settings act on it.

#include <cstdint>
#include <mutex>
#include <vector>

#include "lib/error.h"
#include "platform/shell.h"

namespace nilora::win {

enum class SoundKind { voice_clip, interface_sound };

class SoundOutput final : public SoundStops {
 public:
  ~SoundOutput() override;

  // Plays a whole WAV image asynchronously, replacing whatever plays. The
  // system's refusal (no output device, a damaged image) is an error.
  Status play(std::vector<uint8_t> wav, SoundKind kind);
  // Stops whatever plays; with nothing playing it does nothing harmful.
  void stop();
  bool playing_voice_clip();

  // The voice clip goes; an interface sound playing on its own stays.
  void stop_voice_clip() override;
  void stop_all_sounds() override;

 private:
  void stop_locked();

  std::mutex mutex_;
  std::vector<uint8_t> wav_;
  bool voice_ = false;
};

}  // namespace nilora::win
