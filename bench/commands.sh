#!/usr/bin/env bash
# A session command against the git runs it must make, in one hyperfine run.
# `tandrel switch <name>` at the top of the main worktree runs exactly three: the
# common folder, the top folder (git answers ".git" there) and the worktree list; the
# sum of those three lines is the floor tandrel is measured against.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build_tandrel

# A throw-away HOME and repository with five sessions.
bench_home
git init -q -b main "$work/shop"
cd "$work/shop"
git commit -q --allow-empty -m init
for s in one two three four five; do
  echo "$s" | TANDREL_SHELL_WRAPPER=1 "$bin" create >/dev/null
done

hyperfine -N --warmup 20 --min-runs 200 \
  --command-name "tandrel switch three" "$bin switch three" \
  --command-name "git rev-parse --git-common-dir" "git rev-parse --git-common-dir" \
  --command-name "git rev-parse --show-toplevel" "git rev-parse --show-toplevel" \
  --command-name "git worktree list --porcelain -z" "git worktree list --porcelain -z" \
  "$@"
