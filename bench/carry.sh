#!/usr/bin/env bash
# `tandrel create --carry` against a plain `tandrel create`, and against what a user would type for the same result with git
# alone, which goes through the stash list: `git stash push -u`, `git worktree add -b`,
# `git stash apply --index` in the new worktree and `git stash pop --index` back home.
# Each run makes a session, which hyperfine's --prepare step takes away before the next; the
# repository has 1000 tracked files, 20 of them changed (10 staged) and 10 untracked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build_tandrel

bench_home
export TANDREL_SHELL_WRAPPER=1
git init -q -b main "$work/shop"
cd "$work/shop"
for i in $(seq 1000); do mkdir -p "d$((i % 20))"; echo "$i" >"d$((i % 20))/f$i.txt"; done
git add -A && git commit -q -m init
for i in $(seq 1 10); do echo staged >>"d$((i % 20))/f$i.txt"; done
git add -A
for i in $(seq 11 20); do echo unstaged >>"d$((i % 20))/f$i.txt"; done
for i in $(seq 10); do echo new >"new$i.txt"; done

store="$HOME/.tandrel/worktrees/shop"
undo="git worktree remove --force $store/bench 2>/dev/null; git branch -q -D feature/bench 2>/dev/null; true"
hyperfine -N --warmup 3 --min-runs 30 \
  --prepare "sh -c '$undo'" \
  --command-name "tandrel create --carry bench" "$bin create --carry bench" \
  --command-name "tandrel create bench (nothing carried)" "$bin create bench" \
  --command-name "git stash, worktree add, stash apply, stash pop" \
  "sh -c 'git stash push -q -u && git worktree add -q -b feature/bench $store/bench && git -C $store/bench stash apply -q --index && git stash pop -q --index'" \
  "$@"
