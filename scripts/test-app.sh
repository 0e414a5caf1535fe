#!/usr/bin/env bash
# Runs the desktop program's tests (tests/app) on a virtual display of its own,
# or only the test files given.
# Expects a finished build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build/src/app/nilora ]; then
  echo "test-app: build/src/app/nilora is missing; build with scripts/build.sh first" >&2
  exit 1
fi
command -v Xvfb >/dev/null || { echo "test-app: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "test-app: xdotool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

# Xvfb picks a free display number itself and writes it to fd 3.
workdir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do
  [ -s "$workdir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; echo "test-app: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$workdir/display" ] || { echo "test-app: Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' < "$workdir/display")"
# The tests' own X server is the whole desktop, whatever session this shell
# runs in (a Wayland one would turn the program to the session bus's idle time
# and mark every shortcut unavailable).
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

# Users run the program under a window manager and a compositor, which
# decorate, stack, withdraw and composite its windows: the tests run there
# too. NILORA_WM names the window manager for the given files (openbox when
# unset); the whole run adds metacity for the tests of window states, focus,
# virtual desktops and screen changes, which differ most between managers,
# and i3 and icewm for those of placement, focus and full screen.
command -v openbox >/dev/null || { echo "test-app: openbox is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
command -v xcompmgr >/dev/null || { echo "test-app: xcompmgr is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
command -v metacity >/dev/null || { echo "test-app: metacity is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
command -v dbus-launch >/dev/null || { echo "test-app: dbus-launch is not installed (scripts/setup.sh installs dbus-x11)" >&2; exit 1; }
for tool in i3 i3bar picom icewm; do
  command -v "$tool" >/dev/null || { echo "test-app: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

session() {
  scripts/desktop-session.sh start "$workdir" "$1" || { echo "test-app: $1 did not start" >&2; exit 1; }
  echo "== desktop program tests (DISPLAY=$DISPLAY, $1)"
}

# A desktop session's bus, as desktops have: metacity reads its settings there.
dbus=""
stop_bus() { [ -z "$dbus" ] || kill "$dbus" 2>/dev/null || true; }
trap 'stop_bus; scripts/desktop-session.sh stop "$workdir" || true; kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$workdir"' EXIT
start_bus() {
  eval "$(dbus-launch --sh-syntax)"
  dbus=$DBUS_SESSION_BUS_PID
}

# Given test files, only those run; options (--test-name-pattern=...) go to
# the test runner.
if [ $# -gt 0 ]; then
  wm=${NILORA_WM:-openbox}
  [ "$wm" != metacity ] || start_bus
  session "$wm"
  options=()
  files=()
  for arg in "$@"; do
    case "$arg" in --*) options+=("$arg") ;; *) files+=("$arg") ;; esac
  done
  for file in "${files[@]}"; do node --test --test-reporter=spec "${options[@]}" "$file"; done
  exit
fi
session openbox
node --test --test-reporter=spec tests/app/app.test.mjs tests/app/voice.test.mjs
node --test --test-reporter=spec tests/app/desktop.test.mjs
node --test --test-reporter=spec tests/app/screens.test.mjs
node --test --test-reporter=spec tests/app/sticky.test.mjs
node --test --test-reporter=spec tests/app/pet.test.mjs tests/app/pet-behaviour.test.mjs
node --test --test-reporter=spec tests/app/mail.test.mjs
node --test --test-reporter=spec tests/app/shell.test.mjs
node --test --test-reporter=spec tests/app/presence.test.mjs
# Starts an X server and a session bus of its own.
node --test --test-reporter=spec tests/app/wayland.test.mjs
node --test --test-reporter=spec tests/app/quick.test.mjs
node --test --test-reporter=spec tests/app/autostart.test.mjs
# Start and end X servers of their own.
node --test --test-reporter=spec tests/app/display-loss.test.mjs
# Two RandR monitors on one screen, openbox and a panel of its own.
node --test --test-reporter=spec tests/app/monitors.test.mjs
# The tray's Quit needs the session; the X server's end brings its own.
node --test --test-reporter=spec tests/app/drafts.test.mjs
node --test --test-reporter=spec web/e2e/pet-scale-desktop.e2e.mjs
node --test --test-reporter=spec web/e2e/workspace-desktop.e2e.mjs
node --test --test-reporter=spec web/e2e/work-desktop.e2e.mjs
node --test --test-reporter=spec web/e2e/notes-desktop.e2e.mjs
node --test --test-reporter=spec web/e2e/pet-desktop.e2e.mjs
scripts/desktop-session.sh stop "$workdir"
start_bus
session metacity
node --test --test-reporter=spec tests/app/desktop.test.mjs
scripts/desktop-session.sh stop "$workdir"
# i3 publishes no work area and tiles, icewm focuses what it maps and lists
# every window in its switcher unless told: the tests of where the robot
# stands, of the focus (also after a drag), of full screen and (icewm) of the
# desktop's showing and the window switcher.
session i3
node --test --test-reporter=spec --test-name-pattern="start-up|first map|press on the robot|drag of the robot|full-screen|smaller screen|bar's mode|change of the screen's size" tests/app/desktop.test.mjs
# A note's place through a restart, which i3 would move as it maps the window.
node --test --test-reporter=spec tests/app/sticky.test.mjs
scripts/desktop-session.sh stop "$workdir"
session icewm
node --test --test-reporter=spec --test-name-pattern="start-up|first map|press on the robot|drag of the robot|full-screen|without the user|smaller screen|desktop was shown|desk was shown|window switcher" tests/app/desktop.test.mjs
