#pragma once
// What the core needs of the operating system and the desktop shell. The Qt
// shell implements these for real, the harness and the tests with fakes
// (platform/fake), and nothing else differs between them.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "platform/shell.h"

namespace nilora {

// Events to the pages. `target` is a window label ("pet", "settings",
// "sticky-<id>") or "*" for every window. Delivery failures are the sink's
// business: callers never learn of them.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) = 0;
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
  WindowHost& windows;
  Opener& opener;
  // Global shortcuts, native texts and sound stops (do-nothing when unset).
  ShellServices shell{};
};

}  // namespace nilora
