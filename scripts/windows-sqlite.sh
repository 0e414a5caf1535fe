#!/usr/bin/env bash
# Makes the SQLite amalgamation (sqlite3.c, sqlite3.h) of the Windows build in
# the folder given as $1, from Debian's source package of the SQLite that the
# Linux build links (3.40.1 with Debian's fixes), pinned by version and
# checksum. Only apt is asked: the package index of Debian's sources is read
# into a folder of its own, so the machine's apt configuration stays as it is.
# A finished folder whose sqlite3.c has the pinned checksum is kept.
set -euo pipefail

out=${1:?usage: windows-sqlite.sh OUTPUT_FOLDER}

version=3.40.1-2+deb12u2
declare -A sha256=(
  [sqlite3_3.40.1-2+deb12u2.dsc]=ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23
  [sqlite3_3.40.1.orig.tar.xz]=aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
  [sqlite3_3.40.1-2+deb12u2.debian.tar.xz]=0843bc12e4364076477935ce313a6d0796fd899a989ff18ebb6545540e10e4ca
)
# The amalgamation these sources make, so that a kept folder is checked too.
amalgamation_sha256=9103996659b43b18d2fddac6c86ccf74b00afed17ada2275433be2fd01607f4a

if [ -f "$out/sqlite3.c" ] && [ -f "$out/sqlite3.h" ] &&
   echo "$amalgamation_sha256  $out/sqlite3.c" | sha256sum -c --quiet - 2>/dev/null; then
  exit 0
fi

work="$out.work"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/download"
cat > "$work/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
echo "windows-sqlite: fetching Debian's sqlite3 $version sources"
apt-get "${apt_options[@]}" update -qq
(cd "$work/download" && apt-get "${apt_options[@]}" source -qq --download-only "sqlite3=$version")

for file in "${!sha256[@]}"; do
  echo "${sha256[$file]}  $work/download/$file" | sha256sum -c --quiet - ||
    { echo "windows-sqlite: $file does not have the pinned checksum" >&2; exit 1; }
done

# Debian's patches are applied as for the Linux library; the signature of the
# description is not checked here, its checksum above stands for it.
dpkg-source --no-check -x "$work/download/sqlite3_$version.dsc" "$work/src" > /dev/null
# The amalgamation is made by the source tree's own portable makefile, which
# needs only a C compiler for its generators and tclsh; configure is not run.
mkdir -p "$work/src/bld"
(cd "$work/src/bld" && make -f ../main.mk TOP=.. BCC=cc TCC=cc TCCX=cc TCLSH_CMD=tclsh NAWK=awk AR=ar \
  THREADLIB= TLIBS= sqlite3.c > "$work/make.log" 2>&1) ||
  { echo "windows-sqlite: making the amalgamation failed; see $work/make.log" >&2; exit 1; }

echo "$amalgamation_sha256  $work/src/bld/sqlite3.c" | sha256sum -c --quiet - ||
  { echo "windows-sqlite: the amalgamation does not have the pinned checksum" >&2; sha256sum "$work/src/bld/sqlite3.c" >&2; exit 1; }
mkdir -p "$out"
cp "$work/src/bld/sqlite3.c" "$work/src/bld/sqlite3.h" "$out/"
rm -rf "$work"
echo "windows-sqlite: $out/sqlite3.c ready"
