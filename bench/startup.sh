#!/usr/bin/env bash
# Start-up time: `tandrel version` of the release build against /bin/true, which is the
# floor for starting any program on this machine. Extra words go to hyperfine
# (for example --export-markdown startup.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/deps" hyperfine
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target tandrel
bin="$root/build/release/tandrel"

# A throw-away HOME, so nothing of the user's is read or written.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# No shell in between (-N): the figures are the programs' own start and exit.
HOME="$home" hyperfine -N --warmup 50 --min-runs 500 \
  --command-name "true" /bin/true \
  --command-name "tandrel version" "$bin version" \
  "$@"
