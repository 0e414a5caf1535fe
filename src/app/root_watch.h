#pragma once
// Hears the X root window's children come and go on an X connection and a
// thread of its own, and hands only those reports on.

#include <cstdint>
#include <functional>
#include <memory>

namespace nilora::shell {

// Reports each making (create), map, unmap and end (destroy) of a child of
// the root window, with the child's id and the event's kind (XCB_MAP_NOTIFY,
// ...), on the watch's own thread. The X server tells a client that asks for
// these also every move and resize of every top-level window (the same event
// mask carries them); heard on Qt's connection, each one would wake the GUI
// thread, including each move of the pet's own walk. Here they are read and
// dropped without waking anyone. Ending the watch stops and joins its thread.
class RootChildrenWatch {
 public:
  using Report = std::function<void(uint8_t kind, uint32_t window)>;
  // Null when no X server answers on DISPLAY or no thread can be started.
  static std::unique_ptr<RootChildrenWatch> start(Report report);
  ~RootChildrenWatch();
  RootChildrenWatch(const RootChildrenWatch&) = delete;
  RootChildrenWatch& operator=(const RootChildrenWatch&) = delete;

 private:
  struct State;
  explicit RootChildrenWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace nilora::shell
