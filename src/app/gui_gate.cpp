/*
 * Stops debug builds on calls from the wrong thread, and advances the gate's stage, waking its
 * waiters.
 */
#include "gui_gate.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace nilora::shell {

void assert_gui_thread(const char* what) {
#ifndef NDEBUG
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    std::fprintf(stderr, "%s: called off the GUI thread\n", what);
    std::abort();
  }
#else
  (void)what;
#endif
}

void GuiGate::enter(Stage next) {
  {
    std::lock_guard lock(mutex_);
    if (next <= stage_.load()) return;
    // Stored under the lock so a caller between its check and its sleep cannot miss the wake-up.
    stage_.store(next);
  }
  answered_.notify_all();
}

}  // namespace nilora::shell
