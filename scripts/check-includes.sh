#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer above its own.
# Layers, bottom first; a folder may include its own headers and those of any
# layer below, never one of its own layer or above. Folders not listed fail
# too, so that a new folder takes its place here first.
set -euo pipefail
cd "$(dirname "$0")/.."

LAYERS=(
  "clock"
  "lib"
  "context"
  "platform"
  "storage"
  "repeat"
  "reminders"
  "breaks quiet notes work voice pet update"
  "focus day"
  "scheduler"
  "desktop"
  "core"
  "platform/linux platform/windows support"
  "app harness"
)

declare -A rank
for i in "${!LAYERS[@]}"; do
  for folder in ${LAYERS[$i]}; do rank[$folder]=$i; done
done

# The folder a path under src/ belongs to: platform/linux and
# platform/windows are the implementations the shell hands in (the tests' fakes are "support/", in
# tests/), the rest of platform is the interfaces the core is handed.
folder_of() {
  case "$1" in
    platform/linux/*) echo platform/linux ;;
    platform/windows/*) echo platform/windows ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

failed=0
while IFS=: read -r file line text; do
  included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  to=$(folder_of "$included")
  [[ -z $to ]] && continue  # a header next to the file
  from=$(folder_of "${file#src/}")
  [[ $from == "$to" ]] && continue
  if [[ -z ${rank[$from]+x} ]]; then
    echo "include order: $file: folder '$from' is not in scripts/check-includes.sh" >&2
    failed=1
  elif [[ -z ${rank[$to]+x} ]]; then
    echo "include order: $file:$line: \"$included\": folder '$to' is not in scripts/check-includes.sh" >&2
    failed=1
  elif ((rank[$to] >= rank[$from])); then
    echo "include order: $file:$line: $from must not include \"$included\" ($to is not below $from)" >&2
    failed=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.h' --include='*.cpp' || true)

if ((failed)); then
  echo "include order: FAILED (the order is in scripts/check-includes.sh and the README's Layout)" >&2
  exit 1
fi
echo "include order: ok"
