#pragma once
// The sound output on Linux: one playback stream (24 kHz, mono, 16-bit) to
// the default sink of the desktop's sound server, spoken to through libpulse,
// which reaches PulseAudio and PipeWire's pulse server alike. The stream reads
// the image from a buffer of our own and goes on with silence after it, so one
// stream carries a run of sounds; the server reads it in small blocks. A new
// image is written over what the server holds, where the caller's last taken()
// put it (a little past where the server reads), or later if the server may
// have read that place meanwhile, so it is not queued behind that buffer, and
// a sound that goes on in it goes on without a break or a jump. A
// stop writes silence over what the server holds from where the listener was,
// and the image that follows it goes there, on the same stream. Positions
// count samples (stream_position.h). A stream left silent for a while is
// closed, and only one is ever open.
//
// Everything that talks to the server runs on a thread of its own, with
// libpulse's asynchronous calls only: callers swap the buffer under a mutex
// and wake that thread, so neither the GUI thread (which stops the voice when
// it hides the pet) nor a command ever waits on the sound server, even one that
// has stopped answering. A play answers from what the thread already knows:
// true while connected or still connecting (the image plays once connected),
// false when no server was found or the server has owed an answer for a
// second, counted from the first thing it left unanswered: neither a new sound
// nor a new connection restarts that count, only a word from the server. An
// image goes to the server only once the server has said something after the
// call, and one the server has not confirmed holding within a second of the
// call is dropped (it counts as over) rather than played late. The thread
// connects as soon as the output is made, so the first sound finds the server
// ready; an idle connection carries nothing. A stream the server ends while
// it stays (its sink went, or someone ended the stream) gives way to a new
// one, which goes on with what the listener had not heard yet. A server that
// goes away, or stops answering, is dropped and looked for again, at once and
// then every few seconds, so a restarted or late server is found. What a
// stopped server had already taken in before it stopped (its buffer, a
// quarter of a second) it plays when it goes on, before anything said to it
// meanwhile reaches it.

#include <memory>

#include "platform/audio.h"

namespace nilora {

// Starts the output's thread, which connects to the server. Without a server
// the program runs as ever and a play answers false until one is found.
std::unique_ptr<AudioOutput> make_pulse_audio_output();

}  // namespace nilora
