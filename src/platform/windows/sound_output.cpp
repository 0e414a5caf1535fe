/*
 * Plays one WAV image at a time through PlaySoundW; every public method takes mutex_, since wav_
 * and voice_ must change together.
 */
#include "platform/windows/sound_output.h"

#include <windows.h>
#include <mmsystem.h>

namespace nilora::win {

SoundOutput::~SoundOutput() { stop(); }

Status SoundOutput::play(std::vector<uint8_t> wav, SoundKind kind) {
  std::lock_guard lock(mutex_);
  // The image that plays is freed only after its sound has been stopped.
  stop_locked();
  if (wav.empty()) return fail(AppError::invalid("no sound to play"));
  wav_ = std::move(wav);
  // SND_ASYNC returns while the system still reads wav_, so the buffer must stay untouched until
  // stop_locked. SND_NODEFAULT keeps a refused sound silent.
  if (!PlaySoundW(reinterpret_cast<LPCWSTR>(wav_.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC)) {
    wav_.clear();
    return fail(AppError::io("the sound output refused the sound"));
  }
  voice_ = kind == SoundKind::voice_clip;
  return {};
}

void SoundOutput::stop_locked() {
  PlaySoundW(nullptr, nullptr, SND_SYNC);
  wav_.clear();
  voice_ = false;
}

void SoundOutput::stop() {
  std::lock_guard lock(mutex_);
  stop_locked();
}

bool SoundOutput::playing_voice_clip() {
  std::lock_guard lock(mutex_);
  return voice_ && !wav_.empty();
}

void SoundOutput::stop_voice_clip() {
  std::lock_guard lock(mutex_);
  // Calls stop_locked rather than stop(), which would lock mutex_ a second time and deadlock.
  if (voice_) stop_locked();
}

void SoundOutput::stop_all_sounds() { stop(); }

}  // namespace nilora::win
