#pragma once
// Start-up marks for bench/startup: with NILORA_STARTUP_MARKS set in the
// environment, each mark prints one line "startup-mark NAME MS" to standard
// error, MS being the wall-clock time in milliseconds since the epoch, so the
// bench can place it beside its own launch time and the page's timings.
// Without the variable a mark costs one load of a flag.

namespace nilora::shell {

// Reads the environment; call once at the process entry, before any thread.
void init_startup_marks();
void startup_mark(const char* name);

}  // namespace nilora::shell
