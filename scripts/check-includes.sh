#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer above its own, or
# a Qt header outside the shell (src/app): the core and the platform
# implementations build without Qt. Both forms of an include count:
# "core/app.h" and <core/app.h> name the same header. The build runs this
# check before it compiles the core (cmake/layers.cmake).
# The layers, bottom first, are NILORA_LAYER_ORDER in cmake/layers.cmake,
# the one place the order is written: a folder may include its own headers
# and those of any layer below, never one of its own layer or above. Folders
# not listed fail too, so that a new folder takes its place there first.
#
#   scripts/check-includes.sh              checks this checkout
#   scripts/check-includes.sh DIR          checks DIR/src
#   scripts/check-includes.sh --self-test  plants wrong includes in a scratch
#                                          tree and fails unless each is caught
set -euo pipefail
cd "$(dirname "$0")/.."

# One rank a line: the quoted entries of set(NILORA_LAYER_ORDER ...).
LAYERS=()
while IFS= read -r rank_line; do
  LAYERS+=("$rank_line")
done < <(sed -n '/^set(NILORA_LAYER_ORDER/,/^)/s/^[[:space:]]*"\([^"]*\)".*/\1/p' cmake/layers.cmake)
if ((${#LAYERS[@]} < 2)); then
  echo "include order: no NILORA_LAYER_ORDER found in cmake/layers.cmake" >&2
  exit 1
fi

# The one folder whose files may include Qt's headers.
QT_FOLDER="app"

self_test() {
  local script tree out
  script="$PWD/scripts/check-includes.sh"
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  plant() { mkdir -p "$tree/src/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/src/$1"; }

  plant app/window.cpp '#include <QWindow>'
  plant app/shell.h '#include "core/app.h"'
  plant lib/text.h '#include <string>'
  plant lib/error.h '#include <sys/stat.h>'
  plant core/app.h '#include <lib/text.h>'
  plant platform/linux/queue.cpp '#include <queue>'
  if ! out=$("$script" "$tree" 2>&1); then
    echo "include order self-test: a clean tree was refused:" >&2
    echo "$out" >&2
    return 1
  fi

  # Each planted line must be named in the refusal.
  local -a planted=(
    'lib/text.cpp:#include <QString>'
    'platform/linux/sound.cpp:#  include <QtCore/QObject>'
    'platform/windows/tray.h:#include<QIcon>'
    'core/setup.cpp:#include "QDir"'
    'lib/args.h:#include "core/app.h"'
    'lib/call_args.h:#include <core/app.h>'
    'storage/database.h:#  include <scheduler/pass.h>'
    'platform/shell.h:#include <support/test_app.h>'
  )
  local entry
  for entry in "${planted[@]}"; do plant "${entry%%:*}" "${entry#*:}"; done
  if out=$("$script" "$tree" 2>&1); then
    echo "include order self-test: planted includes were not refused" >&2
    return 1
  fi
  local failed=0
  for entry in "${planted[@]}"; do
    if ! grep -qF "src/${entry%%:*}:" <<<"$out"; then
      echo "include order self-test: src/${entry%%:*} (${entry#*:}) was not refused" >&2
      failed=1
    fi
  done
  if grep -qF "src/app/" <<<"$out"; then
    echo "include order self-test: the shell's own includes were refused:" >&2
    echo "$out" >&2
    failed=1
  fi
  ((failed)) && return 1
  echo "include order self-test: ok"
}

if [[ ${1:-} == --self-test ]]; then
  self_test
  exit
fi
[[ -n ${1:-} ]] && cd "$1"

declare -A rank
for i in "${!LAYERS[@]}"; do
  for folder in ${LAYERS[$i]}; do rank[$folder]=$i; done
done

# The folder a path under src/ belongs to, in $folder: platform/linux and
# platform/windows are the implementations the shell hands in, the rest of
# platform is the interfaces the core is handed. "support/" is the test
# doubles of tests/support, which only the harness and tests link. (A
# variable, not an echo: the loop below runs for every include of src/.)
folder_of() {
  case "$1" in
    platform/linux/*) folder=platform/linux ;;
    platform/windows/*) folder=platform/windows ;;
    support/*) folder=tests/support ;;
    */*) folder="${1%%/*}" ;;
    *) folder="" ;;
  esac
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
failed=0
while IFS=: read -r file line text; do
  [[ $text =~ $include_re ]] || continue
  included=${BASH_REMATCH[2]}
  # As written: "core/app.h" or <core/app.h>.
  if [[ ${BASH_REMATCH[1]} == "<" ]]; then shown="<$included>"; else shown="\"$included\""; fi
  folder_of "$included"
  to=$folder
  [[ -z $to ]] && continue  # a header next to the file, or a system header of one name
  # In angle brackets, only a path into one of our own folders is ours:
  # <sys/stat.h> and <nlohmann/json.hpp> are not.
  if [[ ${BASH_REMATCH[1]} == "<" && -z ${rank[$to]+x} && ! -d src/${included%%/*} ]]; then
    continue
  fi
  folder_of "${file#src/}"
  from=$folder
  [[ $from == "$to" ]] && continue
  if [[ -z ${rank[$from]+x} ]]; then
    echo "include order: $file: folder '$from' is not in NILORA_LAYER_ORDER (cmake/layers.cmake)" >&2
    failed=1
  elif [[ -z ${rank[$to]+x} ]]; then
    echo "include order: $file:$line: $shown: folder '$to' is not in NILORA_LAYER_ORDER (cmake/layers.cmake)" >&2
    failed=1
  elif ((rank[$to] >= rank[$from])); then
    echo "include order: $file:$line: $from must not include $shown ($to is not below $from)" >&2
    failed=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src --include='*.h' --include='*.cpp' || true)

# Qt's headers all begin with Q (<QWindow>, <QtCore/QObject>), in angle
# brackets or quotes.
while IFS=: read -r file line text; do
  folder_of "${file#src/}"
  [[ $folder == "$QT_FOLDER" ]] && continue
  echo "include order: $file:$line: ${text#"${text%%[![:space:]]*}"}: Qt is included only in src/$QT_FOLDER" >&2
  failed=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]Q' src --include='*.h' --include='*.cpp' || true)

if ((failed)); then
  echo "include order: FAILED (the order is NILORA_LAYER_ORDER in cmake/layers.cmake)" >&2
  exit 1
fi
echo "include order: ok"
