#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Nilora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x build/src/app/nilora ]; then
  exec build/src/app/nilora "$@"
fi
# Until the desktop shell is built, the core runs under the harness.
exec build/nilora-harness --data-dir "${XDG_DATA_HOME:-$HOME/.local/share}/com.tarnwell.app" "$@"
