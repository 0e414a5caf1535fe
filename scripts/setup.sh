#!/usr/bin/env bash
# Installs what building, running and testing Nilora needs on Debian 12, then
# the front end's npm packages. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make ninja-build pkg-config git
  libsqlite3-dev sqlite3 nlohmann-json3-dev libbrotli-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libpulse-dev pulseaudio pulseaudio-utils opus-tools
  libx11-dev libxss-dev libxext-dev libglib2.0-dev dbus-daemon libwayland-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool chromium librsvg2-bin openbox xcompmgr
  metacity dbus-x11 desktop-file-utils libglib2.0-bin i3-wm icewm picom
  clang-16 libclang-rt-16-dev
  g++-mingw-w64-x86-64-posix lld wine64 tcl dpkg-dev xz-utils googletest
)
# The machine's own Node.js (20.19 or later, which the front end's build tool
# needs) may come from outside Debian; use Debian's only when there is none.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  # An ordinary user installs through sudo.
  as_root=()
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo to install ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Debian 12's own Node.js is 18, too old for the front end's build: say so
# now rather than let the build fail later with an unrelated message.
node_version=$(node -p 'process.versions.node')
IFS=. read -r node_major node_minor _ <<<"$node_version"
if [ "$node_major" -lt 20 ] || { [ "$node_major" = 20 ] && [ "$node_minor" -lt 19 ]; }; then
  echo "setup: Node.js $node_version is too old; the front end needs 20.19 or later (22 LTS recommended)." >&2
  echo "setup: install a newer Node.js (for example a nodejs.org release), then run this again." >&2
  exit 1
fi

if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
