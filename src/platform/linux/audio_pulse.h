#pragma once
// The sound output on Linux: one playback stream (24 kHz, mono, 16-bit) to
// the default sink of the desktop's sound server, spoken to through libpulse,
// which reaches PulseAudio and PipeWire's pulse server alike. The stream reads
// the image from a buffer of our own and goes on with silence after it, so one
// stream carries a run of sounds and a new image follows seamlessly what the
// server already holds; a stream left silent for a while is closed.
//
// Everything that talks to the server runs on a thread of its own, with
// libpulse's asynchronous calls only: callers swap the buffer under a mutex
// and wake that thread, so neither the GUI thread (which stops the voice when
// it hides the pet) nor a command ever waits on the sound server, even one that
// has stopped answering. The thread connects as soon as the output is made, so
// the first sound finds the server ready; an idle connection carries nothing.
// A server that goes away, or stops answering, is dropped and looked for again,
// soon and then every few seconds, so a restarted or late server is found.

#include <memory>

#include "platform/audio.h"

namespace nilora {

// Starts the output's thread, which connects to the server. Without a server
// the program runs as ever and a play answers false until one is found.
std::unique_ptr<AudioOutput> make_pulse_audio_output();

}  // namespace nilora
