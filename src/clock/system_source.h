#pragma once
// What the clock takes from the operating system: the wall clock
// (SystemClock::now) and a random source for the row ids. Each system has a
// file of its own, system_source_posix.cpp and system_source_win32.cpp, and
// the build compiles the one of the system it builds for.

#include <cstddef>

namespace nilora {

// Fills up to `size` bytes at `out` from the system's random source and
// answers how many it filled; fewer than asked when the source failed.
size_t system_random_bytes(void* out, size_t size);

}  // namespace nilora
