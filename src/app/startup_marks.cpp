/*
 * Prints wall-clock marks to standard error, gated by one flag read from the environment; marks
 * made before that read print nothing.
 */
#include "startup_marks.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace nilora::shell {

namespace {
std::atomic<bool> marking{false};
}

// Presence alone counts: an empty value also turns marks on.
void init_startup_marks() { marking.store(std::getenv("NILORA_STARTUP_MARKS") != nullptr); }

void startup_mark(const char* name) {
  if (!marking.load(std::memory_order_relaxed)) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double ms = std::chrono::duration<double, std::milli>(now).count();
  std::fprintf(stderr, "startup-mark %s %.3f\n", name, ms);
}

}  // namespace nilora::shell
