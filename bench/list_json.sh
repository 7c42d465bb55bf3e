#!/usr/bin/env bash
# `tandrel list --json` (every session's full state) in a repository with SESSIONS
# sessions (default 100), against the very git runs it makes: one after another
# (xargs -P1) and side by side by a minimal runner (xargs -P4), in one hyperfine run.
# Prints the ratios tandrel / one after another and tandrel / side by side.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sessions="${SESSIONS:-100}"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build_tandrel

# A throw-away HOME and a repository of 200 files; each session a worktree in the store,
# a few with changes or commits of their own, so that every count has work to do.
bench_home
git init -q -b main "$work/shop"
cd "$work/shop"
for i in $(seq 1 200); do echo "line $i" >"file$i.txt"; done
git add . && git commit -q -m init
store="$HOME/.tandrel/worktrees/shop"
for i in $(seq 1 "$sessions"); do
  git worktree add -q -b "feature/s$i" "$store/s$i"
  case $((i % 4)) in
    1) echo edit >>"$store/s$i/file1.txt" ;;
    2) echo new >"$store/s$i/new.txt" ;;
    3) (cd "$store/s$i" && echo c >>file2.txt && git commit -q -am own) ;;
  esac
done

# The runs tandrel makes, one line each for xargs: the worktree list, the refs, then per
# worktree (the main one included) its status and its count against main.
runs="$work/runs"
{
  echo "-C $work/shop worktree list --porcelain -z"
  echo "-C $work/shop for-each-ref --format=%(refname)%00%(symref)%00%(upstream)%00%(upstream:short)%00%(committerdate:unix) refs/heads/ refs/remotes/"
  for dir in "$work/shop" $(for i in $(seq 1 "$sessions"); do echo "$store/s$i"; done); do
    echo "-C $dir --no-optional-locks status --porcelain=v2 -z --branch"
    echo "-C $dir rev-list --left-right --count --end-of-options refs/heads/main...HEAD --"
  done
} >"$runs"
# The document must hold every session, main included.
test "$("$bin" list --json | grep -c '"name"')" = $((sessions + 1))

hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/times.json" \
  --command-name "tandrel list --json" "$bin list --json" \
  --command-name "git runs one after another" "xargs -P1 -L1 -a $runs git" \
  --command-name "git runs side by side (xargs -P4)" "xargs -P4 -L1 -a $runs git" \
  "$@"

python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t = r["tandrel list --json"]["mean"]
serial = r["git runs one after another"]["mean"]
side = r["git runs side by side (xargs -P4)"]["mean"]
print(f"tandrel / one after another: {t / serial:.2f} (goal 0.60 or less)")
print(f"tandrel / side by side:      {t / side:.2f} (goal 1.20 or less)")
PY
