#!/usr/bin/env bash
# A desktop on an X server that has none, on $DISPLAY, with one of the window
# managers users run, each with a compositor:
#   openbox   with xcompmgr
#   metacity  which composites itself
#   i3        with i3bar along the bottom and picom; i3 publishes no work area
#   icewm     with its taskbar and xcompmgr
# All are from Debian. Each starts with explicit options and settings of its
# own under DIR, so the user's (or a CI machine's) stored settings never
# change what the tests see.
#   desktop-session.sh start DIR [openbox|metacity|i3|icewm]
#                                  starts the window manager (openbox when none
#                                  is named) and waits until it and a
#                                  compositor run; PIDs and logs go to DIR
#   desktop-session.sh stop DIR    ends what start started
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:?start or stop}
dir=${2:?a folder for the PIDs and logs}
wm=${3:-openbox}

# Runs a program of the session in the background: NAME, then the command.
run() {
  local name=$1
  shift
  "$@" >"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
}

case "$action" in
  start)
    # A settings store of the session's own: metacity reads GSettings (whose
    # stored compositor choice an earlier "metacity --no-composite" changes),
    # the others their files under XDG_CONFIG_HOME or HOME.
    mkdir -p "$dir/config"
    export XDG_CONFIG_HOME="$dir/config" GSETTINGS_BACKEND=memory
    case "$wm" in
      openbox)
        run openbox openbox --sm-disable
        run xcompmgr xcompmgr
        ;;
      metacity)
        run metacity metacity --replace --sm-disable --compositor=xrender
        ;;
      i3)
        # i3's own defaults but for the bar at the bottom, which reserves its
        # height through its dock window.
        cat >"$dir/i3.config" <<'EOF'
# i3 config file (v4)
font pango:monospace 9
# The pointer stays where the tests press (on Nilo's bubble, say) while they
# type elsewhere: the focus follows what the user and the program ask, not
# the pointer.
focus_follows_mouse no
bar {
  position bottom
  workspace_buttons yes
}
EOF
        run i3 i3 -a -c "$dir/i3.config"
        run picom picom --config /dev/null --backend xrender --no-fading-openclose
        ;;
      icewm)
        mkdir -p "$dir/icewm"
        ICEWM_PRIVCFG="$dir/icewm" run icewm icewm --replace
        run xcompmgr xcompmgr
        ;;
      *) echo "desktop-session: openbox, metacity, i3 or icewm, not $wm" >&2; exit 2 ;;
    esac
    node tests/app/desktop-ready.mjs 15 || { cat "$dir"/*.log >&2; exit 1; }
    ;;
  stop)
    for name in xcompmgr picom openbox metacity i3 icewm; do
      [ -f "$dir/$name.pid" ] || continue
      pid=$(cat "$dir/$name.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      rm -f "$dir/$name.pid"
    done
    # What a window manager leaves on the root window would tell the next
    # session's clients of a manager and a work area that are not there, as
    # a fresh X server never does.
    xprop -root -remove _NET_SUPPORTING_WM_CHECK -remove _NET_WORKAREA 2>/dev/null || true
    ;;
  *) echo "desktop-session: start or stop, not $action" >&2; exit 2 ;;
esac
