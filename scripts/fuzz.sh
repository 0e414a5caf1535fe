#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the
# given seconds (default 60) from a seed corpus made of the malformed-call
# table. A crash leaves its input in build-fuzz/findings/ and fails.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
#   scripts/fuzz.sh --build-only
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = --build-only ]; then build_only=true; shift; fi
seconds=${1:-60}
cxx=${NILORA_FUZZ_CXX:-clang++-16}
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx is missing (scripts/setup.sh installs it)" >&2; exit 1; }

mkdir -p build-fuzz
# Unoptimised and without debug information by default, as the build is part
# of every test run; NILORA_FUZZ_OPT=-O1 gives more runs a second for long runs.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="${NILORA_FUZZ_OPT:--O0}" \
  -DNILORA_BUILD_FUZZ=ON -DNILORA_BUILD_APP=OFF -DNILORA_BUILD_BENCH=OFF -DNILORA_PRECOMPILED_HEADERS=ON -DNILORA_UNITY_BUILD=ON > build-fuzz/build.log 2>&1 || { cat build-fuzz/build.log; exit 1; }
cmake --build build-fuzz -j"$(nproc)" --target fuzz_args fuzz_harness_line nilora-fuzz-seeds >> build-fuzz/build.log 2>&1 || {
  tail -50 build-fuzz/build.log; exit 1; }
! $build_only || exit 0

work=build-fuzz/run
rm -rf "$work"
mkdir -p "$work" build-fuzz/findings
build-fuzz/nilora-fuzz-seeds "$work/seeds"
# The targets run side by side: each gets its full time, the step takes one.
targets=(fuzz_args fuzz_harness_line)
pids=()
for target in "${targets[@]}"; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  case $target in
    fuzz_args) seeds="$work/seeds/args" ;;
    *) seeds="$work/seeds/lines" ;;
  esac
  echo "== fuzz $target for ${seconds}s"
  # -rss_limit_mb: the line target keeps a real database open across runs.
  build-fuzz/$target "$corpus" "$seeds" -max_total_time="$seconds" -max_len=8192 -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix=build-fuzz/findings/$target- -print_final_stats=1 > "$work/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    tail -60 "$work/$target.log"; echo "fuzz: $target failed; its input is in build-fuzz/findings/" >&2; failed=1
    continue
  fi
  echo "== $target"
  grep -E '^stat::number_of_executed_units|^Done ' "$work/$target.log" || true
done
((failed == 0)) || exit 1
echo "fuzz: no crash"
