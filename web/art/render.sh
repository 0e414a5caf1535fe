#!/usr/bin/env bash
# Renders Nilo's pictures and the package icons from the drawing in nilo.mjs.
# Needs node and rsvg-convert (Debian package librsvg2-bin). The outputs are
# committed, so a normal build never runs this.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
web="$(dirname "$here")"
src="$here/svg"

node "$here/nilo.mjs" "$src"

png() { rsvg-convert --format=png --width="$2" --height="$3" --keep-aspect-ratio --output="$4" "$1"; }

# Served at the root of every page. The page icon is the face picture at full
# size; it is carried inside the SVG because an SVG shown as an icon or image
# may not fetch other files, and a linked picture would leave the icon blank.
png "$src/nilo-face.svg" 512 512 "$web/public/nilo-face.png"
printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><image href="data:image/png;base64,' \
  "$(base64 -w0 "$web/public/nilo-face.png")" \
  '" width="512" height="512"/></svg>' > "$web/public/nilo-icon.svg"

# The workspace's mood pictures.
assets="$web/workspace/assets"
mkdir -p "$assets"
png "$src/happy.svg" 274 360 "$assets/happy.png"
png "$src/cheer.svg" 248 320 "$assets/cheer.png"
png "$src/focus.svg" 242 320 "$assets/focus.png"

# Package icons in the freedesktop hicolor layout.
icons="$here/icons/hicolor"
for size in 16 32 48 64 128 256 512; do
  mkdir -p "$icons/${size}x${size}/apps"
  png "$src/nilo-app-icon.svg" "$size" "$size" "$icons/${size}x${size}/apps/nilora.png"
done
mkdir -p "$icons/scalable/apps"
cp "$src/nilo-app-icon.svg" "$icons/scalable/apps/nilora.svg"
