#!/usr/bin/env python3
"""The list's first drawing on a terminal: this build against another, alternating run by run.

Each run starts `tandrel list` on a fresh pseudo-terminal in a repository with N sessions
and times it from the start to the end of the first drawing (the erase to the end of
the screen that closes every drawing), then types q and waits for the exit. Reported: the
median time to the first drawing of each build and the ratio new/old, and the median time
from the start to the exit.
"""
import argparse
import os
import select
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Repo  # noqa: E402

# Every drawing ends with an erase to the end of the screen.
DRAWN = b"\x1b[J"


def timed_list(program, env, cwd, timeout=30.0):
    """Seconds to the first drawing and to the exit of `program list` on a new pty."""
    start = time.perf_counter()
    pid, fd = os.forkpty()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execve(program, [program, "list"], env)
        finally:
            os._exit(127)
    out = b""
    first = None
    try:
        while time.perf_counter() - start < timeout:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            if first is None and DRAWN in out:
                first = time.perf_counter() - start
                os.write(fd, b"q")
        _, status = os.waitpid(pid, 0)
        ended = time.perf_counter() - start
    finally:
        os.close(fd)
    if first is None or os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} list drew nothing or failed: {out[-300:]!r}")
    return first, ended


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--old", required=True, help="the build to compare against")
    p.add_argument("--new", required=True, help="the build under test")
    p.add_argument("--sizes", type=int, nargs="+", default=[30, 500])
    p.add_argument("--rounds", type=int, default=30)
    opts = p.parse_args()
    opts.old, opts.new = os.path.abspath(opts.old), os.path.abspath(opts.new)

    print("| sessions | rounds | old first drawing | new first drawing | new/old | old exit | new exit |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n in opts.sizes:
        with tempfile.TemporaryDirectory() as tmp:
            print(f"setting up {n} session(s)...", file=sys.stderr)
            repo = Repo(tmp, n)
            # A terminal that draws in place, as a person's does.
            env = dict(repo.env, TERM="xterm-256color")
            env.pop("TANDREL_SHELL_WRAPPER", None)
            env["TANDREL_SHELL_WRAPPER"] = "1"
            times = {"old": ([], []), "new": ([], [])}
            for r in range(opts.rounds):
                for label in (("old", "new") if r % 2 == 0 else ("new", "old")):
                    first, ended = timed_list(opts.old if label == "old" else opts.new, env, repo.path)
                    times[label][0].append(first)
                    times[label][1].append(ended)
            old_first, new_first = statistics.median(times["old"][0]), statistics.median(times["new"][0])
            old_end, new_end = statistics.median(times["old"][1]), statistics.median(times["new"][1])
            print(f"| {n} | {opts.rounds} | {old_first * 1000:.1f} ms | {new_first * 1000:.1f} ms | "
                  f"{new_first / old_first:.2f} | {old_end * 1000:.1f} ms | {new_end * 1000:.1f} ms |")


if __name__ == "__main__":
    main()
