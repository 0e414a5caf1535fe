#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests or
# benchmarks: scripts/test.sh builds those) and starts Nilora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh nilora_run
if [ -x build/src/app/nilora ]; then
  # The web engine's sandbox cannot run as root.
  if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display; starting Nilora on a virtual one (xvfb-run). Stop it with Ctrl+C." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/src/app/nilora "$@"
  fi
  exec build/src/app/nilora "$@"
fi
# Where the desktop program is not built (NILORA_BUILD_APP off), the core
# runs under the harness.
exec build/nilora-harness --data-dir "${XDG_DATA_HOME:-$HOME/.local/share}/com.tarnwell.app" "$@"
