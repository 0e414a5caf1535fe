#!/usr/bin/env bash
# Builds the front end, then the native side: everything (core, harness,
# tests, benchmarks, app), or only the CMake targets given
# (scripts/run.sh builds the program alone).
#   scripts/build.sh [TARGET...]
# BUILD_TYPE is CMake's build type (RelWithDebInfo when unset);
# NILORA_CMAKE_OPTIONS adds options to the configuration (scripts/test.sh
# gives those of CI's build).
set -euo pipefail
cd "$(dirname "$0")/.."
# A new build folder is Ninja's (see scripts/test.sh); one made before keeps
# its generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
(cd web && npm run build)
# shellcheck disable=SC2086 # options, one word each
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${NILORA_CMAKE_OPTIONS:-} > build.log 2>&1 || { cat build.log; exit 1; }
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
