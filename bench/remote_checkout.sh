#!/usr/bin/env bash
# `tandrel checkout <branch>` for a branch only origin has, against the one git run that
# makes the same tracking branch and worktree (`git worktree add --track -b`), in a
# repository of FILES files (default 2000). Each run is prepared untimed: the worktree
# and the branch of the run before are removed. tandrel's time less git's is what the
# lookup costs (the remotes, the remote-tracking refs, the name's check, the worktree
# list) with start-up and printing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
files="${FILES:-2000}"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build_tandrel

bench_home
export TANDREL_SHELL_WRAPPER=1
git init -q -b main "$work/shop"
cd "$work/shop"
mkdir src
for i in $(seq "$files"); do echo "$i" > "src/$i.txt"; done
git add -A && git commit -q -m init
git init -q --bare "$work/origin.git"
git remote add origin "$work/origin.git"
git push -q origin main main:refs/heads/topic
session="$HOME/.tandrel/worktrees/shop/topic"
reset="git worktree remove --force $session 2>/dev/null; git branch -q -D topic 2>/dev/null; true"

hyperfine --warmup 3 --min-runs 30 --prepare "$reset" \
  --command-name "tandrel checkout topic" "$bin checkout topic" \
  --command-name "git worktree add --track -b topic" \
  "git worktree add -q --track -b topic $session refs/remotes/origin/topic" \
  "$@"
