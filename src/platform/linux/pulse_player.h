#pragma once
// The sound thread's work: the connection to the sound server and the one
// playback stream, a state machine driven by libpulse's main loop and by what
// the callers leave in the shared state (pulse_shared.h). Only libpulse's
// asynchronous calls are made, so the thread never waits on the server.

#include <memory>

#include "platform/linux/pulse_shared.h"

namespace nilora::pulse_output {

// The sound thread's body: runs until the shared state asks it to quit, then
// marks it finished. Without libpulse it marks it at once, with no server, and
// every play answers false.
void run_sound_thread(std::shared_ptr<Shared> shared);

}  // namespace nilora::pulse_output
