#pragma once
// The sound output on Linux: one Qt Multimedia audio sink (24 kHz, mono,
// 16-bit) on the desktop's default output, which reaches PulseAudio and
// PipeWire's pulse server. It lives on a thread of its own with an event loop,
// never the GUI thread: the GUI thread stops the voice when it hides the pet,
// and must not wait on itself.

#include <memory>

#include "platform/audio.h"

namespace nilora {

// Nothing starts until the first play: without a device or sound server the
// program starts as fast as ever, and a play answers false.
std::unique_ptr<AudioOutput> make_qt_audio_output();

}  // namespace nilora
