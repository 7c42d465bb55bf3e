#!/usr/bin/env bash
# The session commands of this checkout's release build against another build of
# tandrel (by default the commit before the session layer took over every git step),
# alternating run by run, at 1, 100 and 500 sessions. Prints a markdown table of ratios
# and of the git runs each build makes per command.
#   BASE=<commit> bench/compare.sh --sizes 1 100 --commands switch list
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${BASE:-918575c}"

"$root/scripts/deps" python3
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target tandrel >&2

old="$("$root/bench/base_build.sh" "$base")"

exec python3 "$root/bench/compare.py" --old "$old" --new "$root/build/release/tandrel" "$@"
