#!/usr/bin/env bash
# A desktop on an X server that has none, on $DISPLAY: openbox as the window
# manager with xcompmgr as the compositor, or metacity, which composites
# itself (it reads its settings over the D-Bus session when there is one).
# Both are from Debian and keep four virtual desktops.
#   desktop-session.sh start DIR [openbox|metacity]
#                                  starts the window manager (openbox when none
#                                  is named) and waits until it and a
#                                  compositor run; PIDs and logs go to DIR
#   desktop-session.sh stop DIR    ends what start started
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:?start or stop}
dir=${2:?a folder for the PIDs and logs}
wm=${3:-openbox}

case "$action" in
  start)
    case "$wm" in
      openbox)
        openbox --sm-disable >"$dir/openbox.log" 2>&1 &
        echo $! >"$dir/openbox.pid"
        xcompmgr >"$dir/xcompmgr.log" 2>&1 &
        echo $! >"$dir/xcompmgr.pid"
        ;;
      metacity)
        metacity --replace >"$dir/metacity.log" 2>&1 &
        echo $! >"$dir/metacity.pid"
        ;;
      *) echo "desktop-session: openbox or metacity, not $wm" >&2; exit 2 ;;
    esac
    node tests/app/desktop-ready.mjs 15 || { cat "$dir"/*.log >&2; exit 1; }
    ;;
  stop)
    for name in xcompmgr openbox metacity; do
      [ -f "$dir/$name.pid" ] || continue
      pid=$(cat "$dir/$name.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      rm -f "$dir/$name.pid"
    done
    ;;
  *) echo "desktop-session: start or stop, not $action" >&2; exit 2 ;;
esac
