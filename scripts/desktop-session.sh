#!/usr/bin/env bash
# A desktop on an X server that has none, on $DISPLAY, with one of the window
# managers users run, each with a compositor:
#   openbox   with xcompmgr
#   metacity  which composites itself
#   i3        with i3bar along the bottom and picom; i3 publishes no work area
#   icewm     with its taskbar and xcompmgr
# and two more that the tests can run under by hand (not installed by
# scripts/setup.sh):
#   kwin      kwin_x11, compositing with OpenGL (llvmpipe on Xvfb)
#   xfwm4     which composites itself
# All are from Debian. Each starts with explicit options and settings of its
# own under DIR, so the user's (or a CI machine's) stored settings never
# change what the tests see.
#   desktop-session.sh start DIR [openbox|metacity|i3|icewm|kwin|xfwm4]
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

# kwin and xfwm4 keep their settings behind the session bus (xfwm4 through
# xfconfd, which the bus starts); without a session's bus they get one of
# their own, which stop ends with them.
own_bus() {
  [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 0
  rm -f "$dir/bus"
  run dbus dbus-daemon --session --nofork --address="unix:path=$dir/bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
  for _ in $(seq 50); do [ -S "$dir/bus" ] && return 0; sleep 0.1; done
  echo "desktop-session: the session bus did not start" >&2
  exit 1
}

# The processes connected to the bus own_bus started.
bus_clients() {
  local bus=(dbus-send --bus="unix:path=$dir/bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus)
  for name in $("${bus[@]}" org.freedesktop.DBus.ListNames 2>/dev/null | grep -o '":[0-9.]*"' | tr -d '"'); do
    "${bus[@]}" org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '/uint32/ { print $2 }'
  done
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
      kwin)
        # Plasma's defaults but for a few virtual desktops, which a desktop
        # of Plasma's has more often than not; the decoration is Breeze if
        # installed (kwin-style-breeze), else none.
        cat >"$dir/config/kwinrc" <<'EOF'
[Compositing]
Enabled=true
Backend=OpenGL
OpenGLIsUnsafe=false

[Desktops]
Number=4
Rows=1
EOF
        own_bus
        run kwin kwin_x11 --replace
        ;;
      xfwm4)
        own_bus
        # GTK would start the accessibility bus, which keeps a folder in HOME.
        NO_AT_BRIDGE=1 run xfwm4 xfwm4 --replace --compositor=on --sm-client-disable
        ;;
      *) echo "desktop-session: openbox, metacity, i3, icewm, kwin or xfwm4, not $wm" >&2; exit 2 ;;
    esac
    node tests/app/desktop-ready.mjs 15 || { cat "$dir"/*.log >&2; exit 1; }
    ;;
  stop)
    for name in xcompmgr picom openbox metacity i3 icewm kwin xfwm4 dbus; do
      [ -f "$dir/$name.pid" ] || continue
      pid=$(cat "$dir/$name.pid")
      # What the bus started for the window manager (kwin's kglobalaccel5,
      # xfwm4's xfconfd) would outlive it: each client of the session's own
      # bus ends with it.
      [ "$name" != dbus ] || for client in $(bus_clients); do kill "$client" 2>/dev/null || true; done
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
