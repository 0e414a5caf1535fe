#pragma once
// What the core needs of the operating system and the desktop shell. The Qt
// shell implements these for real, the harness and the tests with fakes
// (tests/support), and nothing else differs between them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "context/user_context.h"
#include "lib/error.h"
#include "platform/audio.h"
#include "platform/desktop.h"
#include "platform/frame_clock.h"
#include "platform/shell.h"
#include "platform/sign_in_start.h"

namespace nilora {

// Events to the pages. `target` is a window label ("pet", "settings",
// "sticky-<id>") or "*" for every window. Delivery failures are the sink's
// business: callers never learn of them.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) = 0;
  // A payload already written as JSON text whose key order matters to the
  // reader; a sink that forwards text as it is keeps that order.
  virtual void emit_text(std::string_view event, std::string_view target, std::string_view json_text) {
    emit(event, target, nlohmann::json::parse(json_text, nullptr, false));
  }
};

// Windows by label. Every call is safe from any thread; the shell queues it to
// its GUI thread in order.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Shows without taking focus (the pet and sticky windows never steal it).
  virtual Status show(std::string_view label) = 0;
  virtual Status hide(std::string_view label) = 0;
  virtual bool is_visible(std::string_view label) = 0;
  // Labels of the windows that exist now.
  virtual std::vector<std::string> labels() { return {}; }
};

// Hands a web address or a mail link to the user's own programs.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual Status open(std::string_view address) = 0;
};

// Everything the core is handed at start. Later subsystems add their facilities
// here (context probes, sound output, ...).
struct Platform {
  Clock& clock;
  EventSink& events;
  // Shows and hides the windows by label (the pet, the sticky notes).
  WindowHost& window_visibility;
  Opener& opener;
  // What the user is doing; without one the scheduler sees an unreadable context.
  ContextProbe* context = nullptr;
  // Global shortcuts, native texts and sound stops (do-nothing when unset).
  ShellServices shell{};
  // The sound output; without one every play answers false.
  AudioOutput* audio = nullptr;
  // The desktop as the pet sees it: the screens, the pet window's place and
  // size, the cursor; without one there is no pet window.
  Desktop* pet_desktop = nullptr;
  // What a movement's frames are timed by; the steady clock when unset.
  FrameClock* frames = nullptr;
  // Whether the system starts the program at sign-in; without one the
  // setting is only stored.
  SignInStart* sign_in = nullptr;
};

}  // namespace nilora
