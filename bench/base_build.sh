#!/usr/bin/env bash
# Builds tandrel as it was at a commit, from the commit's own files (no checkout of it is
# needed), once: build/base-<commit>. Prints the program's path.
#   bench/base_build.sh <commit>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="$1"

basedir="$root/build/base-$base"
if [ ! -x "$basedir/build/tandrel" ]; then
  rm -rf "$basedir"
  mkdir -p "$basedir/src"
  git -C "$root" archive "$base" | tar -x -C "$basedir/src"
  cmake -S "$basedir/src" -B "$basedir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$basedir/build" --target tandrel >&2
fi
echo "$basedir/build/tandrel"
