#!/usr/bin/env bash
# What the shell wrapper adds to a command that moves the shell: `tandrel switch three`
# in bash, bare, through this checkout's wrapper (handoff file) and through the wrapper
# of an earlier commit (output copied with tee, cd line picked with sed and tail), all
# with this checkout's build, which serves both wrappers.
#   BASE=<commit> bench/wrapper.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${BASE:-1689a1c}"

"$root/scripts/deps" hyperfine
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target tandrel

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$root/build/release/tandrel" "$work/bin/tandrel"
export PATH="$work/bin:$PATH" HOME="$work/home" GIT_CONFIG_NOSYSTEM=1
unset TANDREL_SHELL_WRAPPER TANDREL_HANDOFF_FILE
mkdir -p "$HOME"
git config --global user.name bench
git config --global user.email bench@example.com
git init -q -b main "$work/shop"
cd "$work/shop"
git commit -q --allow-empty -m init
for s in one two three four five; do
  echo "$s" | TANDREL_SHELL_WRAPPER=1 tandrel create >/dev/null
done

tandrel shell-init bash >"$work/new.sh"
# The earlier wrapper is the bash script stored in that commit's source.
git -C "$root" show "$base:src/utils/shell.cpp" |
  sed -n '/kBashScript = R"SH(/,/^)SH";/p' | sed '1s/.*R"SH(//; $d' >"$work/old.sh"
grep -q 'tee' "$work/old.sh" || { echo "no earlier wrapper found at $base" >&2; exit 1; }

hyperfine -N --warmup 10 --min-runs 100 \
  --command-name "bare" "bash --norc --noprofile -c 'tandrel switch three >/dev/null'" \
  --command-name "wrapper (handoff file)" \
  "bash --norc --noprofile -c '. $work/new.sh; tandrel switch three >/dev/null; test \$PWD != $work/shop'" \
  --command-name "wrapper of $base (tee)" \
  "bash --norc --noprofile -c '. $work/old.sh; tandrel switch three >/dev/null; test \$PWD != $work/shop'" \
  "$@"
