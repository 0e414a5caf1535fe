#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "== include order"
scripts/check-includes.sh
scripts/check-includes.sh --self-test
echo "== page lint"
(cd web && npm run lint)
scripts/build.sh

echo "== native tests"
(cd build && ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")

echo "== the sound output's tests under ThreadSanitizer"
# A small build of that file and its test alone (they need nothing of the
# core), so the check costs seconds, not a second build of everything.
mkdir -p build-tsan
g++ -std=c++23 -fsanitize=thread -O1 -g -Isrc -o build-tsan/audio_pulse_test src/platform/linux/audio_pulse.cpp src/platform/linux/stream_position.cpp \
  tests/platform/linux/audio_pulse_test.cpp tests/platform/linux/stream_position_test.cpp $(pkg-config --cflags --libs libpulse) -lgtest -lgtest_main -pthread
TSAN_OPTIONS="halt_on_error=1" build-tsan/audio_pulse_test

echo "== fuzz targets"
scripts/fuzz.sh 30

echo "== front-end tests"
(cd web && npm run test:e2e)
(cd web && npm run test:e2e:workspace)
(cd web && npm run test:e2e:robot)
# The command-list check asks the harness which commands the native side registers.
harness="$PWD/build/nilora-harness"
(cd web && NILORA_HARNESS="$harness" npx vitest run)

scripts/test-app.sh

echo "== windows build and tests (mingw-w64, Wine)"
scripts/test-windows.sh
