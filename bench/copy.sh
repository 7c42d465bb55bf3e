#!/usr/bin/env bash
# The copy of ignored files into a new session against `cp -a --reflink=auto` of the
# same tree on the same file system: a node_modules-like folder of FILES files (default
# 20000) and MB megabytes (default 200). `tandrel create` is timed with the copy and with
# --no-setup; the difference is the copy's cost, compared with cp's time.
#   FILES=20000 MB=200 bench/copy.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
files="${FILES:-20000}"
mb="${MB:-200}"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build_tandrel python3

# A throw-away HOME and repository in one folder, so every copy stays on its file system.
bench_home
git init -q -b main "$work/shop"
cd "$work/shop"
printf 'node_modules/\n' >.gitignore
git add .gitignore
git commit -q -m init
printf 'copy:\n  - node_modules/\n' >.tandrel.yaml

# Packages of 20 files in two folders each, sizes spread around the mean.
python3 - "$files" "$mb" <<'PY'
import os, sys
files, mb = int(sys.argv[1]), int(sys.argv[2])
mean = mb * 1024 * 1024 // files
block = bytes(range(256)) * 1024
for i in range(files):
    pkg = f"node_modules/pkg{i // 20:04d}/{'lib' if i % 2 else 'dist'}"
    os.makedirs(pkg, exist_ok=True)
    size = mean // 2 + (i * 7919) % mean
    with open(f"{pkg}/f{i}.js", "wb") as f:
        f.write(block[i % 256:][:size] if size <= len(block) - 256 else os.urandom(size))
PY
du -sh node_modules >&2

session="$HOME/.tandrel/worktrees/shop/bench-copy"
takeback="git -C $work/shop worktree remove --force $session 2>/dev/null; git -C $work/shop branch -q -D feature/bench-copy 2>/dev/null; true"
export TANDREL_SHELL_WRAPPER=1
printf 'bench copy\n' >"$work/answer"

hyperfine --warmup 2 --min-runs 10 --export-json "$work/times.json" \
  --command-name "cp -a --reflink=auto" --prepare "rm -rf $work/cp-copy" \
  "cp -a --reflink=auto node_modules $work/cp-copy" \
  --command-name "tandrel create (copy)" --prepare "$takeback" "$bin create <$work/answer >/dev/null" \
  --command-name "tandrel create --no-setup" --prepare "$takeback" "$bin create --no-setup <$work/answer >/dev/null" \
  "$@"

python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
cp = r["cp -a --reflink=auto"]["median"]
copy = r["tandrel create (copy)"]["median"] - r["tandrel create --no-setup"]["median"]
print(f"\ncp -a: {cp * 1000:.1f} ms, tandrel's copy: {copy * 1000:.1f} ms, ratio {copy / cp:.2f} (target <= 1.10)")
PY
