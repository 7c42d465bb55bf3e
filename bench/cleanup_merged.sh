#!/usr/bin/env bash
# `tandrel cleanup --merged --dry-run` among 100 sessions of every kind, against the very
# git runs it makes, recorded and replayed one after the other. Prints how many runs it
# made: a fixed few, one merge for each branch that is not plainly merged (git cherry, a
# diff and a log more when that merge conflicts), one status for each finished session.
#   SESSIONS=100 bench/cleanup_merged.sh [hyperfine options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sessions="${SESSIONS:-100}"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
build_tandrel

bench_home
git init -q -b main "$work/shop"
git init -q --bare "$work/origin.git"
cd "$work/shop"
git remote add origin "$work/origin.git"
for n in $(seq 1 20); do echo "$n" > "base$n.txt"; done
git add -A && git commit -q -m init
store="$HOME/.tandrel/worktrees/shop"

# Each tenth of the sessions is one kind: merged (fast-forward and merge commit),
# squash-merged, squash-merged and then changed on main, cherry-picked, upstream gone,
# empty, unmerged (three tenths: open work is the common case).
kinds=(ff merge squash changed picked gone empty open open open)
for i in $(seq 1 "$sessions"); do
  kind="${kinds[$(( (i - 1) % 10 ))]}"
  b="feature/s$i"
  git worktree add -q -b "$b" "$store/s$i"
  [ "$kind" = empty ] && continue
  (cd "$store/s$i" && echo "work $i" > "s$i.txt" && echo "more $i" >> "base$(( i % 17 + 1 )).txt" &&
    git add -A && git commit -q -m "s$i")
  case "$kind" in
    ff) git merge -q --ff-only "$b" 2>/dev/null || git merge -q --no-ff -m "merge $b" "$b" ;;
    merge) git merge -q --no-ff -m "merge $b" "$b" ;;
    squash | changed)
      git merge -q --squash "$b" && git commit -q -m "squash $b"
      if [ "$kind" = changed ]; then echo "main changed $i" > "s$i.txt" && git commit -q -am "change s$i"; fi ;;
    picked) git cherry-pick -x "$b" >/dev/null ;;
    gone)
      git -C "$store/s$i" push -q -u origin "$b" 2>/dev/null
      git update-ref -d "refs/remotes/origin/$b" ;;
  esac
done

# The runs it makes, recorded by a git in front of the real one.
real="$(command -v git)"
mkdir -p "$work/rec"
cat > "$work/rec/git" <<SH
#!/bin/bash
# One line in one write: runs side by side append whole lines.
printf -v line ' %q' "\$@"
printf -v line '%q -C %q%s >/dev/null 2>&1' "$real" "\$PWD" "\$line"
echo "\$line" >> "$work/runs.sh"
exec "$real" "\$@"
SH
chmod +x "$work/rec/git"
PATH="$work/rec:$PATH" "$bin" cleanup --merged --dry-run > "$work/table.txt"
finished=$(( $(sed -n '/^  SESSION/,/^$/p' "$work/table.txt" | wc -l) - 2 ))
echo "sessions: $sessions, listed as finished or empty: $finished, git runs: $(wc -l < "$work/runs.sh")"
# By reason, and the runs by git command (the first word after the folder that is no
# option of git's own, such as --no-optional-locks).
sed -n '/^  SESSION/,/^$/p' "$work/table.txt" | sed '1d;$d' | awk '{ print $3, ($4 == "gone" ? $4 : "") }' | sort | uniq -c
awk '{ for (i = 4; i <= NF && $i ~ /^--/; i++) {} print $i }' "$work/runs.sh" | sort | uniq -c

hyperfine -N --warmup 3 --min-runs 20 \
  --command-name "tandrel cleanup --merged --dry-run" "$bin cleanup --merged --dry-run" \
  --command-name "its git runs replayed" "bash $work/runs.sh" \
  "$@"
