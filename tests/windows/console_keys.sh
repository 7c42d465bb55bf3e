#!/usr/bin/env bash
# The interactive list on a Windows console: tandrel.exe runs under Wine on a
# pseudo-terminal (through script), whose keys Wine's console hands over as console
# input records. Keys are taken as they are typed (no Enter needed), arrows arrive as
# keys, ctrl+c leaves without a choice, and the chosen session ends in its cd line.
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

export USERPROFILE WINEPATH TANDREL_SHELL_WRAPPER=1
USERPROFILE="$(dos "$work/home")"
WINEPATH="$(dos "$git_dir")"
cd "$work/shop"

failures=0
# Types `keys` once the list is on the screen; the output with escape sequences and
# carriage returns taken out, in $work/plain. The terminal is wide enough that Wine's
# console never breaks a line, however long the temporary folder's name is.
run_list() {
  local keys="$1"
  rm -f "$work/typescript"
  {
    for _ in $(seq 300); do
      grep -q 'navigate' "$work/typescript" 2>/dev/null && break
      sleep 0.1
    done
    printf '%b' "$keys"
    # Keep the terminal open until the program has ended (the typescript's first line
    # names the command, status marker included, so only a number after it counts).
    for _ in $(seq 300); do
      grep -q 'EXIT STATUS [0-9]' "$work/typescript" 2>/dev/null && break
      sleep 0.1
    done
  } | script -qfec "stty cols 1000 rows 50; $wine $exe list; echo EXIT STATUS \$?" "$work/typescript" >/dev/null
  sed -E 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\r//g' "$work/typescript" >"$work/plain"
}

expect_choice() {
  local label="$1" keys="$2" want="$3"
  run_list "$keys"
  if [ -n "$want" ]; then
    # Wine's console draws a blank as a cursor step, which the clean-up takes out.
    if ! grep -qxF "cdZ:$want" "$work/plain"; then
      echo "FAILED ($label): no cd line for $want"; cat "$work/plain"; failures=$((failures + 1))
    fi
  elif grep -q '^cd' "$work/plain"; then
    echo "FAILED ($label): a session was chosen"; cat "$work/plain"; failures=$((failures + 1))
  fi
  if ! grep -q 'EXIT STATUS 0' "$work/plain"; then
    echo "FAILED ($label): exit status"; cat "$work/plain"; failures=$((failures + 1))
  fi
}

expect_choice "j, enter" 'j\r' "$alpha"
expect_choice "down arrow, space" '\033[B ' "$alpha"
expect_choice "down, up, enter" '\033[B\033[A\r' "$work/shop"
expect_choice "ctrl+c" '\003' ""

[ "$failures" -eq 0 ] || exit 1
echo "4 cases: keys from the console choose as they should"
