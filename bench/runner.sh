#!/usr/bin/env bash
# The process runner's cost: `git rev-parse --git-dir` run N times through RunProcess
# (collecting its output, and silent) against git started directly by hyperfine. The
# driver with no runs gives its own start-up, so
#   per-run overhead = (driver N - driver 0) / N - git alone,
# in wall time (medians) and in CPU time (user + system). A bash loop making the same
# runs shows what a loop of short runs costs on this machine, apart from the runner.
# Extra words go to hyperfine (for example --export-markdown runner.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${RUNS:-100}"
build="${BUILD_DIR:-$root/build/release}"

"$root/scripts/deps" hyperfine
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tandrel_core tandrel_fmt
driver="$build/runner_driver"
c++ -std=c++20 -O2 -I"$root/src" "$root/bench/runner_driver.cpp" \
  "$build/libtandrel_core.a" "$build/libtandrel_fmt.a" -o "$driver"

# A throw-away repository and HOME, so nothing of the user's is read.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" GIT_CONFIG_NOSYSTEM=1
git init -q "$work/repo"
cd "$work/repo"

HOME="$work" hyperfine -N --warmup 20 --min-runs 200 \
  --export-json "$work/git.json" \
  --command-name "git rev-parse --git-dir" "git rev-parse --git-dir"
HOME="$work" hyperfine -N --warmup 3 --min-runs 20 \
  --export-json "$work/driver.json" \
  --command-name "driver 0" "$driver 0" \
  --command-name "driver $runs combined" "$driver $runs combined" \
  --command-name "driver $runs silent" "$driver $runs silent" \
  --command-name "shell loop $runs" "bash -c 'for ((i = 0; i < $runs; i++)); do git rev-parse --git-dir >/dev/null; done'" \
  "$@"

python3 - "$work/git.json" "$work/driver.json" "$runs" <<'PY'
import json, sys
def load(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}
git = next(iter(load(sys.argv[1]).values()))
drv = load(sys.argv[2])
n = int(sys.argv[3])
cpu = lambda r: r["user"] + r["system"]
# Wall time is what a user waits for; CPU time (user + system) stays fair when other
# work shares the machine and a long loop gets preempted more often than one short run.
print(f"\ngit alone: {git['median'] * 1e3:.3f} ms wall (median), {cpu(git) * 1e3:.3f} ms CPU a run")
loop = drv[f"shell loop {n}"]
print(f"the same runs from a bash loop: {loop['median'] / n * 1e3:.3f} ms wall, {cpu(loop) / n * 1e3:.3f} ms CPU a run")
for mode in ("combined", "silent"):
    r = drv[f"driver {n} {mode}"]
    wall = (r["median"] - drv["driver 0"]["median"]) / n
    work = (cpu(r) - cpu(drv["driver 0"])) / n
    print(f"through RunProcess ({mode}): {wall * 1e3:.3f} ms wall, {work * 1e3:.3f} ms CPU a run; "
          f"overhead {(wall - git['median']) * 1e6:+.0f} us wall, {(work - cpu(git)) * 1e6:+.0f} us CPU")
PY
