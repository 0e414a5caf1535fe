#pragma once
// What the desktop shell reports of its windows: the pet's moves (its anchor),
// a sticky note's close request (handed to the notes, never closed by the
// window system itself), and the workspace window going away (the pet comes
// back on top). Every failure is dropped; the hook never reports anything.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "scheduler/core_state.h"

namespace nilora {

struct WindowEvent {
  enum class Kind { Moved, CloseRequested, Destroyed };
  Kind kind = Kind::Moved;
  // Moved: the new outer top-left corner, physical pixels.
  int32_t x = 0;
  int32_t y = 0;
  // Moved: the outer height, physical pixels; none when it cannot be read.
  std::optional<int32_t> outer_height;
};

// Runs work off the calling (GUI) thread.
using SpawnTask = std::function<void(std::function<void()>)>;

// Answers true when the window must stay open: the close was taken over.
bool on_window_event(CoreState& app, std::string_view label, const WindowEvent& event, const SpawnTask& spawn);

}  // namespace nilora
