#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (CI runs
# this through .ci/run).
#
# Three lines of work run side by side. The builds (the native side as CI
# builds it, then the ThreadSanitizer, fuzz and Windows builds) run one after
# the other at a lower priority; the checks and test suites run one after the other
# beside them (the three browser suites side by side), each as soon as what
# it needs is built. The suites wait on browsers, windows and servers far
# more than they compute, so the compilers fill the cores in between, and as
# the compilers yield to a suite, it sees no more load than a busy machine
# gives it. The tests of the builds that only test (ThreadSanitizer, fuzz,
# Windows), which check races, crashes and another system rather than time,
# run at the builds' priority too, each once its build is done, beside the
# desktop program's tests. Each stage ends with a line of its seconds (wall
# and CPU) and the load; the output of a stage that ran beside is shown when
# it ends. Any stage that fails fails the run, and the run ends with the list
# of every stage's time.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# New build folders are Ninja's: it compiles a layer's files while the layer
# below is still being built, where Make waits for that layer's last file
# with a core idle. A folder made before keeps its generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

logs=$(mktemp -d)
stage_lines=()
running=""
stage_started=$SECONDS
builds_pid=""
beside_pid=""
shown=()
run_started=$SECONDS

# The CPU seconds of a finished subshell's children, from its `times` output.
cpu_of() {
  [ -s "$1" ] || { echo 0; return; }
  tail -n 1 "$1" | awk '{ s = 0; for (i = 1; i <= NF; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%d", s }'
}

# A stage's line: its seconds, and the machine's load as it ended (CPU
# seconds beyond the wall's are the cores it used; a load above the cores'
# count is work that slowed it).
# finished NAME WALL CPU [failed]
finished() {
  local line load
  load=$(cut -d ' ' -f 1 /proc/loadavg)
  line=$(printf '%5d s wall %5d s CPU  load %5s  %s%s' "$2" "$3" "$load" "$1" "${4:+ (FAILED)}")
  stage_lines+=("$line")
  echo "-- $1: $2 s wall, $3 s CPU, load $load${4:+, FAILED}"
}

# Runs a check or a suite here and now, its output as it comes:
# stage NAME COMMAND...
stage() {
  local name=$1
  shift
  show_builds
  echo "== $name"
  running=$name
  stage_started=$SECONDS
  ("$@"; times > "$logs/times")
  running=""
  finished "$name" $((SECONDS - stage_started)) "$(cpu_of "$logs/times")"
}

# The builds' line: each build's output goes to its log, and its status and
# seconds to its .status file once it has ended. A failed build ends the line.
# build ID NAME COMMAND...
build() {
  local id=$1 name=$2 started=$SECONDS status
  shift 2
  echo "$name" > "$logs/$id.name"
  echo "$id" >> "$logs/builds.order"
  # Not in an || list, where bash would ignore set -e in the subshell.
  set +e
  (set -e; "$@"; times > "$logs/$id.times") < /dev/null > "$logs/$id.log" 2>&1
  status=$?
  set -e
  echo "$status $((SECONDS - started))" > "$logs/$id.status.new"
  mv "$logs/$id.status.new" "$logs/$id.status"
  return "$status"
}

# Shows a build that has ended, once: its output, its line, and a failure
# fails the run.
show_build() {
  local id=$1 status secs shown_id
  for shown_id in "${shown[@]}"; do [ "$shown_id" != "$id" ] || return 0; done
  shown+=("$id")
  read -r status secs < "$logs/$id.status"
  echo "== $(cat "$logs/$id.name") (ran beside the tests)"
  cat "$logs/$id.log"
  if [ "$status" != 0 ]; then
    finished "$(cat "$logs/$id.name")" "$secs" 0 failed
    echo "test: $(cat "$logs/$id.name") failed (status $status)" >&2
    exit 1
  fi
  finished "$(cat "$logs/$id.name")" "$secs" "$(cpu_of "$logs/$id.times")"
}

# Shows the builds that have ended since the last look, in their order.
show_builds() {
  local id
  [ -e "$logs/builds.order" ] || return 0
  while read -r id; do
    [ -s "$logs/$id.status" ] || break
    show_build "$id"
  done < "$logs/builds.order"
}

# Waits for a build the next stage needs: await ID.
await() {
  local id=$1
  until [ -s "$logs/$id.status" ]; do
    # A failed build fails the run here.
    show_builds
    if [ -e "$logs/builds.ended" ] && [ -e "$logs/beside.ended" ] && [ ! -s "$logs/$id.status" ]; then
      echo "test: the builds ended before $id was done" >&2
      exit 1
    fi
    sleep 1
  done
  show_builds
}

# What CTest printed of each failed test (its verdict to the next test's
# start), at most 300 lines: the end of a log that another stage's failure cut
# short holds only the tests that came after.
failed_tests_of() {
  awk '/\*\*\*(Failed|Exception|Timeout)|\*\*\*Not Run/ { on = 1 } on && /^ *Start +[0-9]+:/ { on = 0 } on' "$1" | head -n 300
}

end_of_run() {
  local status=$? id
  if [ -n "$running" ]; then
    finished "$running" $((SECONDS - stage_started)) 0 failed
    echo "test: $running failed" >&2
  fi
  if [ -e "$logs/builds.order" ]; then
    while read -r id; do
      [ -s "$logs/$id.status" ] && [ "$(cut -d ' ' -f 1 "$logs/$id.status")" != 0 ] || continue
      case " ${shown[*]} " in *" $id "*) continue ;; esac
      echo "test: $(cat "$logs/$id.name") failed too; its failed tests' output and the end of its output:" >&2
      failed_tests_of "$logs/$id.log" >&2 || true
      tail -n 40 "$logs/$id.log" >&2 || true
    done < "$logs/builds.order"
  fi
  if { [ -n "$builds_pid" ] && kill -0 "$builds_pid" 2>/dev/null; } || { [ -n "$beside_pid" ] && kill -0 "$beside_pid" 2>/dev/null; }; then
    echo "test: stopping the builds" >&2
    for pid in $builds_pid $beside_pid; do kill -- "-$pid" 2>/dev/null || true; done
    for pid in $builds_pid $beside_pid; do wait "$pid" 2>/dev/null || true; done
    while read -r id; do
      [ ! -e "$logs/$id.status" ] || continue
      echo "-- the end of $(cat "$logs/$id.name")'s output:" >&2
      tail -n 40 "$logs/$id.log" >&2 || true
    done < "$logs/builds.order"
  fi
  rm -rf "$logs"
  echo "== stage times"
  [ ${#stage_lines[@]} = 0 ] || printf '%s\n' "${stage_lines[@]}"
  printf '%5d s wall in all\n' $((SECONDS - run_started))
  exit "$status"
}
trap end_of_run EXIT
# The builds run in a process group of their own: a signal that ends the run
# ends them too, through end_of_run.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

include_order() {
  scripts/check-includes.sh
  scripts/check-includes.sh --self-test
}
page_lint() { (cd web && npm run lint); }
# The pages, CMake's configuration and the voice clips, then the pages once
# more with the clips' Ogg copies, which the browser suites' pages load: the
# suites serve these pages as they are while the native side embeds them, so
# nothing writes them after this.
configure() {
  scripts/build.sh nilora_voice_clips
  (cd web && npx vite build --logLevel warn)
}

# CI's native build: the program as it ships, less the debug information,
# and the code of the tests and benchmarks unoptimised, the test programs
# compiled a few files at a time.
export NILORA_CMAKE_OPTIONS="-DNILORA_DEBUG_INFO=OFF -DNILORA_TEST_CODE_OPTIONS=-O0 -DNILORA_UNITY_BUILD=TESTS"
# What the desktop program's tests and Vitest start comes first.
program_build() { cmake --build build --target nilora nilora-harness nilora-idle-monitor-standin nilora-wayland-idle-standin; }
native_build() { cmake --build build; }
builds() {
  # The suites beside keep their share of the cores: the compilers take
  # what the suites leave.
  renice -n 10 -p "$BASHPID" > /dev/null
  trap 'touch "$logs/builds.ended"' EXIT
  build program "program build (the desktop program, the harness)" program_build
  build native "native build (tests, benchmarks, link checks)" native_build
  build tsan "ThreadSanitizer build" scripts/test-tsan.sh --build-only
  build fuzz "fuzz build" scripts/fuzz.sh --build-only
  build windows "windows build (mingw-w64)" scripts/test-windows.sh --build-only
}
# Whether build ID has been done without a failure; waits for it.
built() {
  until [ -s "$logs/$1.status" ]; do
    [ ! -e "$logs/builds.ended" ] || [ -s "$logs/$1.status" ] || return 1
    sleep 1
  done
  [ "$(cut -d ' ' -f 1 "$logs/$1.status")" = 0 ]
}
# The tests of the builds that only test, at the builds' priority; a failed
# one ends the line (each `build` stands alone, as in builds).
beside() {
  renice -n 10 -p "$BASHPID" > /dev/null
  trap 'touch "$logs/beside.ended"' EXIT
  built tsan || return 1
  build tsan_tests "native tests under ThreadSanitizer (the core, the Linux platform and probe)" scripts/test-tsan.sh
  built fuzz || return 1
  build fuzz_run "fuzz targets" scripts/fuzz.sh 30
  built windows || return 1
  build windows_run "windows tests (Wine)" scripts/test-windows.sh
}

# The three browser suites, side by side: they wait on their pages far more
# than they compute (a quarter of a core between them). The first two serve
# the pages built above; the robot's builds its own with the test pages
# (dist-test). Each one's output is shown as it ends, in this order.
page_suites() {
  local suites=(test:e2e:built test:e2e:workspace:built test:e2e:robot) pids=() failed=() i suite
  for suite in "${suites[@]}"; do
    (cd web && npm run "$suite") < /dev/null > "$logs/$suite.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!suites[@]}"; do
    wait "${pids[$i]}" || failed+=("${suites[$i]}")
    echo "== ${suites[$i]}"
    cat "$logs/${suites[$i]}.log"
  done
  [ ${#failed[@]} = 0 ] || { echo "test: failed: ${failed[*]}" >&2; return 1; }
}
# The command-list check asks the harness which commands the native side registers.
vitest() { (cd web && NILORA_HARNESS="$PWD/../build/nilora-harness" npx vitest run); }
native_tests() { (cd build && ctest --output-on-failure); }

stage "set-up" scripts/setup.sh
stage "include order" include_order
stage "pages, native configuration and voice clips" configure
echo "== builds: started beside the tests"
set -m
builds &
builds_pid=$!
beside &
beside_pid=$!
set +m
stage "page lint" page_lint
stage "page suites" page_suites
await program
stage "desktop program tests" scripts/test-app.sh
stage "Vitest" vitest
await native
stage "native tests" native_tests
await tsan_tests
await fuzz_run
await windows_run
wait "$builds_pid" "$beside_pid"
builds_pid=""
beside_pid=""
show_builds
