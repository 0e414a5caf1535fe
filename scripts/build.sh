#!/usr/bin/env bash
# Builds the front end, then the native side (core, harness, tests, app).
set -euo pipefail
cd "$(dirname "$0")/.."
(cd web && npm run build)
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
