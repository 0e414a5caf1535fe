#pragma once
// The sound output on Linux: a Qt Multimedia audio sink (24 kHz, mono,
// 16-bit) on the desktop's default output, which reaches PulseAudio and
// PipeWire's pulse server. The sink reads the image from a buffer of our own
// and goes on with silence after it, so one stream carries a run of sounds and
// a new image follows seamlessly what the server already holds; a stream left
// silent for a while is closed. The sink lives on a thread of its own with an
// event loop: callers only swap the buffer and post to that thread, so neither
// the GUI thread (which stops the voice when it hides the pet) nor a command
// ever waits on the sound server.

#include <memory>

#include "platform/audio.h"

namespace nilora {

// Nothing starts until the first play: without a device or sound server the
// program starts as fast as ever, and a play answers false.
std::unique_ptr<AudioOutput> make_qt_audio_output();

}  // namespace nilora
