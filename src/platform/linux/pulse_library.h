#pragma once
// libpulse, opened by the sound thread rather than with the program: with the
// codecs it brings (sndfile, FLAC, Vorbis, Opus, MP3...) it is a dozen
// libraries whose loading every start would pay before the program's first
// line, while the pet's page is what the user waits for. Only the sound
// output's own files (pulse_*.cpp) include this.

#include <pulse/pulseaudio.h>

#include <expected>
#include <string>

#include "platform/linux/library_loader.h"

namespace nilora::pulse_output {

#define NILORA_PULSE_FUNCTIONS(X) \
  X(pa_context_connect) \
  X(pa_context_disconnect) \
  X(pa_context_get_server_info) \
  X(pa_context_get_state) \
  X(pa_context_new) \
  X(pa_context_set_state_callback) \
  X(pa_context_set_subscribe_callback) \
  X(pa_context_subscribe) \
  X(pa_context_unref) \
  X(pa_mainloop_dispatch) \
  X(pa_mainloop_free) \
  X(pa_mainloop_get_api) \
  X(pa_mainloop_new) \
  X(pa_mainloop_poll) \
  X(pa_mainloop_prepare) \
  X(pa_mainloop_wakeup) \
  X(pa_operation_unref) \
  X(pa_stream_connect_playback) \
  X(pa_stream_disconnect) \
  X(pa_stream_get_buffer_attr) \
  X(pa_stream_get_state) \
  X(pa_stream_get_time) \
  X(pa_stream_get_timing_info) \
  X(pa_stream_new) \
  X(pa_stream_set_latency_update_callback) \
  X(pa_stream_set_state_callback) \
  X(pa_stream_set_write_callback) \
  X(pa_stream_unref) \
  X(pa_stream_update_timing_info) \
  X(pa_stream_write) \
  X(pa_timeval_age)

struct PulseApi {
  NILORA_PULSE_FUNCTIONS(NILORA_LIBRARY_FIELD)
  // Every function is there; without them the program runs silent.
  std::expected<void, std::string> loaded;
};

// Loaded at the first call, on the sound thread; every other call follows a
// main loop that thread made, so it finds the library loaded.
const PulseApi& pulse();

}  // namespace nilora::pulse_output
