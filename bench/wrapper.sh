#!/usr/bin/env bash
# What the shell wrapper adds to each call of a command that moves the shell: `tandrel
# switch three`, CALLS times (default 20) in one bash and one zsh, bare, through this
# checkout's wrapper and through the wrapper of an earlier commit (default 9228fc4: a
# temporary file made and removed for every call), all with this checkout's build, which
# serves both wrappers. Prints the cost a call of each wrapper adds over the bare call.
#   BASE=<commit> CALLS=<n> RUNS=<n> bench/wrapper.sh [hyperfine options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${BASE:-9228fc4}"
calls="${CALLS:-20}"

"$root/scripts/deps" hyperfine python3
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

# The earlier wrapper as that commit stored it: a file of its own, or a raw string in
# the C++ source (kBashWrapper, or kBashScript before that).
earlier() {
  local shell="$1" name="$2"
  if git -C "$root" cat-file -e "$base:src/shell/wrapper.$shell" 2>/dev/null; then
    git -C "$root" show "$base:src/shell/wrapper.$shell"
  else
    git -C "$root" show "$base:src/utils/shell.cpp" |
      sed -n "/k${name}\(Wrapper\|Script\) = R\"SH(/,/^)SH\";/p" | sed '1s/.*R"SH(//; $d'
  fi
}

commands=()
for shell in bash zsh; do
  name="${shell^}"
  run="bash --norc --noprofile -c"
  [ "$shell" = zsh ] && run="zsh -f -c"
  tandrel shell-init "$shell" >"$work/new.$shell"
  earlier "$shell" "$name" >"$work/old.$shell"
  grep -q '^tandrel()' "$work/old.$shell" || { echo "no earlier $shell wrapper found at $base" >&2; exit 1; }
  # Each call starts from the main worktree and must end in the session's.
  loop="for i in \$(seq $calls); do builtin cd $work/shop; tandrel switch three >/dev/null; test \$PWD != $work/shop; done"
  commands+=(--command-name "$shell bare" "$run 'for i in \$(seq $calls); do tandrel switch three >/dev/null; done'"
             --command-name "$shell wrapper" "$run '. $work/new.$shell; $loop'"
             --command-name "$shell wrapper of $base" "$run '. $work/old.$shell; $loop'")
done

hyperfine -N --warmup 3 --runs "${RUNS:-15}" --export-json "$work/times.json" "${commands[@]}" "$@"

python3 - "$work/times.json" "$calls" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
calls = int(sys.argv[2])
print(f"\nAdded to each call (means over {calls} calls in one shell, less the bare call's):")
print(f"  {'':34} {'wall':>9} {'cpu':>9}")
for shell in ("bash", "zsh"):
    bare = results[f"{shell} bare"]
    cpu = lambda r: r["user"] + r["system"]
    for name, r in results.items():
        if name.startswith(f"{shell} wrapper"):
            wall = (r["mean"] - bare["mean"]) / calls * 1000
            extra = (cpu(r) - cpu(bare)) / calls * 1000
            print(f"  {name:34} {wall:6.2f} ms {extra:6.2f} ms")
    print(f"  {shell + ' bare call':34} {bare['mean'] / calls * 1000:6.2f} ms {cpu(bare) / calls * 1000:6.2f} ms")
EOF
