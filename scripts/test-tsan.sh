#!/usr/bin/env bash
# The native tests under ThreadSanitizer, in build-tsan/: the core's (the
# scheduler's thread, the harness), the Linux platform layer's (the sound
# output's thread against its callers, the stream's hand-over, the stop) and
# the Linux probe's (X11, the session bus, the compositor's idle notices).
# The build holds what those tests need and nothing more (no desktop program,
# no benchmarks, no layer link checks), and it is not meant to be fast to
# run: what a test heard or timed is checked in the plain build only, here
# only the races count. A report fails the step.
#   scripts/test-tsan.sh [ctest arguments, e.g. -R AudioPulse]
#   scripts/test-tsan.sh --build-only
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = --build-only ]; then build_only=true; shift; fi

mkdir -p build-tsan
# -O1, as TSan's documentation advises for a bearable run time, for the code
# under test; the tests' own code, which only drives it, -O0, which compiles
# in far less time. -g1: line numbers in the reports. Warnings fail the plain
# build; at this level GCC's flow warnings (maybe-uninitialized) come and go
# otherwise, so here they only warn.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DNILORA_BUILD_APP=OFF -DNILORA_BUILD_BENCH=OFF -DNILORA_LINK_CHECKS=OFF -DNILORA_WARNINGS_AS_ERRORS=OFF \
  -DNILORA_PRECOMPILED_HEADERS=ON -DNILORA_UNITY_BUILD=ON -DNILORA_TEST_CODE_OPTIONS=-O0 \
  > build-tsan/build.log 2>&1 || { cat build-tsan/build.log; exit 1; }
cmake --build build-tsan -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >> build-tsan/build.log 2>&1 || {
  tail -50 build-tsan/build.log; exit 1; }
! $build_only || exit 0

# GLib's and GIO's threads hand their work over through GLib's own locks,
# which TSan does not see: their reports are suppressed (tests/tsan.supp).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
(cd build-tsan && ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@")
