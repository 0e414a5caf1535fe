#!/usr/bin/env bash
# Builds the Windows programs (core, Win32 platform layer, harness, tests)
# with mingw-w64 and runs them under Wine in a fresh prefix: the layers' own
# tests, the core tests, the platform layer's tests and the harness's
# database status. Any failure fails the script. The build folder is build-windows (NILORA_WINDOWS_BUILD).
#   scripts/test-windows.sh [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
[ "${1:-}" != --build-only ] || build_only=true

build=${NILORA_WINDOWS_BUILD:-build-windows}
wine=/usr/lib/wine/wine64
jobs=$(nproc)

echo "== windows build"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/windows/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=NiloraTest \
  > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" --target nilora_tests nilora_layer_tests nilora_windows_tests nilora-harness > "$build/build.log" 2>&1 ||
  { grep -E 'error|Error' "$build/build.log" | head -50; exit 1; }
! $build_only || exit 0

# A prefix of its own for every run, removed afterwards with its server.
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/nilora-wine.XXXXXX)
export WINEDEBUG=-all
# No .NET or HTML engine: the prefix is made without asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER=$wine
cleanup() {
  WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$wine" wineboot --init > /dev/null 2>&1
# Windows are made by Wine's driver without a display. The desktop process
# picks its driver when it starts: the server is stopped to start it anew.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null
/usr/lib/wine/wineserver -k

echo "== windows: platform layer tests"
"$wine" "$build/nilora_windows_tests.exe" --gtest_brief=1

echo "== windows: layer tests"
# Each layer's tests, linked against that layer and those below it alone.
while read -r program; do
  "$wine" "$build/$program.exe" --gtest_brief=1 < /dev/null
done < "$build/layer-tests.txt"

echo "== windows: core tests ($jobs shards)"
# Shards of the one program side by side; each writes its own log.
pids=()
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "$wine" "$build/nilora_tests.exe" --gtest_brief=1 \
    > "$build/core-tests-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "-- shard $i failed:"
    cat "$build/core-tests-$i.log"
  fi
done
count() { cat "$build"/core-tests-*.log | { grep -oE "$1" || true; } | awk '{s += $4} END {print s + 0}'; }
passed=$(count '\[  PASSED  \] [0-9]+')
failures=$(count '\[  FAILED  \] [0-9]+ tests?, listed')
echo "windows core tests: $passed passed, $failures failed"
((failed == 0)) || exit 1

echo "== windows: harness"
data=$(mktemp -d /tmp/nilora-harness-data.XXXXXX)
answer=$(printf '%s\n' '{"call":"db_status"}' |
  "$wine" "$build/nilora-harness.exe" --data-dir "Z:$data/fresh" --now 2025-01-06T09:00:00 | tr -d '\r' | tail -n 1)
rm -rf "$data"
if [ "$answer" != '{"ok":{"schemaVersion":19}}' ]; then
  echo "windows: nilora-harness.exe answered db_status with: $answer" >&2
  exit 1
fi
echo "windows: nilora-harness.exe db_status: $answer"
