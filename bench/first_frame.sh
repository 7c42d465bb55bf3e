#!/usr/bin/env bash
# The list's first drawing on a terminal, this checkout's release build against the build
# of BASE (default main), at 30 and 500 sessions. Prints a markdown table.
#   BASE=<commit> bench/first_frame.sh --sizes 500 --rounds 50
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${BASE:-main}"
commit="$(git -C "$root" rev-parse --short "$base")"

"$root/scripts/deps" python3
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target tandrel >&2

old="$("$root/bench/base_build.sh" "$commit")"

exec python3 "$root/bench/first_frame.py" --old "$old" --new "$root/build/release/tandrel" "$@"
