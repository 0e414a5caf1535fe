#!/usr/bin/env bash
# A desktop on an X server that has none: openbox as the window manager and
# xcompmgr as the compositor, both from Debian, on $DISPLAY.
#   desktop-session.sh start DIR   starts both and waits until they run; their
#                                  PIDs and logs go to DIR
#   desktop-session.sh stop DIR    ends what start started
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:?start or stop}
dir=${2:?a folder for the PIDs and logs}

case "$action" in
  start)
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    xcompmgr >"$dir/xcompmgr.log" 2>&1 &
    echo $! >"$dir/xcompmgr.pid"
    node tests/app/desktop-ready.mjs 15 || { cat "$dir/openbox.log" "$dir/xcompmgr.log" >&2; exit 1; }
    ;;
  stop)
    for name in xcompmgr openbox; do
      [ -f "$dir/$name.pid" ] || continue
      pid=$(cat "$dir/$name.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      rm -f "$dir/$name.pid"
    done
    ;;
  *) echo "desktop-session: start or stop, not $action" >&2; exit 2 ;;
esac
