#!/usr/bin/env bash
# The Windows build prints the same bytes as the Linux build for every fixed text: help,
# every --help, the parser's errors, version (but for the toolchain and the system it
# names), the completion scripts and the shell wrapper; line ends are "\n" on both, and
# the exit statuses match.
# (The commands themselves run git and read the folder they are in; they are tested on
# their own.)
# Usage: same_texts.sh <linux tandrel> <tandrel.exe> <wine runner>
set -euo pipefail
linux="$(realpath "$1")"
exe="$(realpath "$2")"
wine="$(realpath "$3")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# Nothing of the caller's that the texts read.
unset TANDREL_SHELL_WRAPPER NO_COLOR CLICOLOR CLICOLOR_FORCE COLORTERM ZSH_VERSION
export SHELL=/bin/bash TERM=dumb

commands=(checkout cleanup completion config create fanout help info list pr rebase shell-init switch version work)
cases=(
  "help" "--help" "-h" "help help" "help config path" "config --help" "config path --help"
  "config init --help" "completion bash --help"
  "lst" "li" "my-feature" "-- foo" "checkout" "checkout a b" "work" "cleanup a b" "rebase a b"
  "--nope" "-x" "-hx" "list --help=maybe" "cleanup --all=maybe" "work npm test --watch"
  "help nope" "help nope more"
  "completion bash" "completion zsh" "completion fish" "completion powershell"
  "shell-init" "shell-init bash" "shell-init zsh" "shell-init fish" "shell-init powershell" "shell-init nope"
)
for c in "${commands[@]}"; do cases+=("$c --help" "help $c"); done

failures=0
compare() {
  local label="$1"; shift
  "$linux" "$@" </dev/null >linux.out 2>linux.err && linux_status=0 || linux_status=$?
  "$wine" "$exe" "$@" </dev/null >windows.out 2>windows.err && windows_status=0 || windows_status=$?
  for stream in out err; do
    if ! cmp -s "linux.$stream" "windows.$stream"; then
      echo "DIFFERENT std$stream for: tandrel $label"
      diff <(od -c "linux.$stream") <(od -c "windows.$stream") | head -20 || true
      failures=$((failures + 1))
    fi
  done
  if [ "$linux_status" != "$windows_status" ]; then
    echo "DIFFERENT status for: tandrel $label ($linux_status on Linux, $windows_status on Windows)"
    failures=$((failures + 1))
  fi
}

for c in "${cases[@]}"; do
  # shellcheck disable=SC2086  # each case is its words
  compare "$c" $c
done
ZSH_VERSION=5.9 compare "shell-init (zsh)" shell-init

# version: all but the toolchain's version and the system, which name each build.
"$linux" version >linux.out
"$wine" "$exe" version >windows.out
normalize() { sed -E 's/, gcc: .*, [a-z]+\/[a-z0-9]+\)$/, TOOLCHAIN, SYSTEM)/' "$1"; }
if [ "$(normalize linux.out)" != "$(normalize windows.out)" ]; then
  echo "DIFFERENT version lines:"; cat linux.out windows.out
  failures=$((failures + 1))
fi
if ! grep -qE '^tandrel .*, windows/amd64\)$' windows.out; then
  echo "The Windows version line does not name windows/amd64:"; cat windows.out
  failures=$((failures + 1))
fi

total=$(( ${#cases[@]} + 2 ))
if [ "$failures" -gt 0 ]; then
  echo "$failures differences in $total cases"
  exit 1
fi
echo "$total cases: the same bytes and statuses"
