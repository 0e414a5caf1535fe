#include "gui_gate.h"

namespace nilora::shell {

void GuiGate::enter(Stage next) {
  {
    std::lock_guard lock(mutex_);
    if (next <= stage_.load()) return;
    stage_.store(next);
  }
  answered_.notify_all();
}

}  // namespace nilora::shell
