#!/usr/bin/env bash
# The interactive list on a Windows console: tandrel.exe runs under Wine on a
# pseudo-terminal (through script), whose keys Wine's console hands over as console
# input records. Keys are taken as they are typed (no Enter needed), arrows, Home, End
# and the page keys arrive as keys, the filter takes typed text, ctrl+c leaves without a
# choice, and the chosen session goes to the wrapper.
# Keys from a Linux pipe, which Wine hands over as a pipe that cannot be peeked at,
# choose too.
# Usage: console_keys.sh <tandrel.exe> <wine runner> <folder of the git.exe stand-in>
set -euo pipefail
exe="$(realpath "$1")"
wine="$(realpath "$2")"
git_dir="$(realpath "$3")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dos() { printf 'Z:%s' "${1//\//\\}"; }

export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL="$work/gitconfig"
printf '[user]\n\tname = Test\n\temail = test@example.com\n' >"$GIT_CONFIG_GLOBAL"
git init -q -b main "$work/shop"
git -C "$work/shop" commit -q --allow-empty -m initial
alpha="$work/home/.tandrel/worktrees/shop/alpha"
git -C "$work/shop" worktree add -q -b feature/alpha "$alpha"

export USERPROFILE WINEPATH TANDREL_HANDOFF_FILE TANDREL_SHELL_WRAPPER=1
USERPROFILE="$(dos "$work/home")"
TANDREL_HANDOFF_FILE="$(dos "$work/handoff")"
WINEPATH="$(dos "$git_dir")"
cd "$work/shop"

failures=0
# Types `keys` once the list is on the screen. The choice comes back the way the shell
# wrappers take it, through a handoff file, and the exit status through a file of its
# own, so nothing read back depends on how Wine's console lays out its lines.
# The command runs in bash whatever $SHELL says: ctrl+c reaches the whole foreground
# group, and bash waits for a program that takes the key and goes on, where dash (the
# /bin/sh that script falls back to without $SHELL) dies with it and leaves no status.
# A run that ends badly is told by expect_choice, with the screen.
run_list() {
  local keys="$1"
  rm -f "$work/typescript" "$work/status"
  : >"$work/handoff"
  {
    for _ in $(seq 300); do
      grep -q 'navigate' "$work/typescript" 2>/dev/null && break
      sleep 0.1
    done
    printf '%b' "$keys"
    # Keep the terminal open until the program has ended.
    for _ in $(seq 300); do
      [ -s "$work/status" ] && break
      sleep 0.1
    done
  } | SHELL=/bin/bash script -qfec "stty cols 1000 rows 50; $(printf '%q ' "$wine" "$exe")list; echo \$? >$(printf '%q' "$work/status")" \
      "$work/typescript" >/dev/null || true
}

expect_choice() {
  local label="$1" keys="$2" want="$3"
  run_list "$keys"
  local got status
  got="$(cat "$work/handoff")"
  status="$(cat "$work/status" 2>/dev/null || echo none)"
  if [ "$got" != "${want:+Z:$want}" ]; then
    echo "FAILED ($label): handed over '$got', wanted '${want:+Z:$want}'"
    sed -E 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\r//g' "$work/typescript"
    failures=$((failures + 1))
  fi
  if [ "$status" != 0 ]; then
    echo "FAILED ($label): exit status $status"; failures=$((failures + 1))
  fi
}

expect_choice "j, enter" 'j\r' "$alpha"
expect_choice "down arrow, space" '\033[B ' "$alpha"
expect_choice "down, up, enter" '\033[B\033[A\r' "$work/shop"
expect_choice "ctrl+c" '\003' ""
# The page and end keys, which the console hands over as virtual keys.
expect_choice "End, enter" '\033[F\r' "$alpha"
expect_choice "End, Home, enter" '\033[F\033[H\r' "$work/shop"
expect_choice "PgDn, enter" '\033[6~\r' "$alpha"
expect_choice "PgDn, PgUp, enter" '\033[6~\033[5~\r' "$work/shop"
# The filter: typed text narrows the list (j and q are text), Backspace edits.
expect_choice "/l, enter" '/l\r' "$alpha"
expect_choice "/lx, backspace, enter" '/lx\177\r' "$alpha"
expect_choice "/jq, two backspaces, enter" '/jq\177\177\r' "$work/shop"

: >"$work/handoff"
printf 'j\n' | "$wine" "$exe" list >"$work/typescript" && status=0 || status=$?
if [ "$(cat "$work/handoff")" != "Z:$alpha" ] || [ "$status" != 0 ]; then
  echo "FAILED (j, enter from a Linux pipe): handed over '$(cat "$work/handoff")', exit status $status"
  cat "$work/typescript"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "12 cases: keys from the console and from a pipe choose as they should"
