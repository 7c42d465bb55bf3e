#!/usr/bin/env python3
"""tandrel's session commands against another build of tandrel, alternating run by run.

For each repository size (number of sessions) and each command, the two programs run in
turns (old, new, then new, old, ...), each run preceded by its untimed preparation, until
a time budget is spent. Reported: the median wall time of each, the ratio new/old of the
medians in wall time and in CPU time (user + system of the program and the git runs it
waited for), and the plan: the git runs each program made for the command once.
Ratios made in one run on one machine compare; absolute times from elsewhere don't.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GIT = shutil.which("git")


def run_git(env, cwd, *args):
    subprocess.run([GIT, *args], cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Repo:
    """A throw-away HOME and repository "shop" with `n` sessions in tandrel's store."""

    def __init__(self, base, n):
        self.base = base
        self.home = os.path.join(base, "home")
        os.makedirs(self.home)
        with open(os.path.join(self.home, ".gitconfig"), "w") as f:
            f.write("[user]\n\tname = bench\n\temail = bench@example.com\n[init]\n\tdefaultBranch = main\n")
        self.env = {
            "HOME": self.home,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "GIT_CONFIG_NOSYSTEM": "1",
            "LC_ALL": "C.UTF-8",
            "NO_COLOR": "1",
            "TERM": "dumb",
            "TANDREL_SHELL_WRAPPER": "1",
        }
        self.path = os.path.join(base, "shop")
        run_git(self.env, base, "init", "-q", "-b", "main", self.path)
        with open(os.path.join(self.path, "README"), "w") as f:
            f.write("shop\n")
        run_git(self.env, self.path, "add", "-A")
        run_git(self.env, self.path, "commit", "-q", "-m", "init")
        self.store = os.path.join(self.home, ".tandrel", "worktrees", "shop")
        os.makedirs(self.store)
        self.sessions = [f"s{i:03d}" for i in range(1, n + 1)]
        for s in self.sessions:
            self.add_session(s)
        run_git(self.env, self.path, "branch", "feature/co")

    def session_path(self, name):
        return os.path.join(self.store, name)

    def add_session(self, name):
        if not os.path.exists(self.session_path(name)):
            branch = f"feature/{name}"
            exists = subprocess.run([GIT, "rev-parse", "--verify", "-q", f"refs/heads/{branch}"], cwd=self.path,
                                    env=self.env, stdout=subprocess.DEVNULL).returncode == 0
            args = ["worktree", "add", "-q", self.session_path(name)]
            args += [branch] if exists else ["-b", branch]
            run_git(self.env, self.path, *args)

    def main_ahead(self):
        """main one commit ahead of every session, so that each is behind it."""
        if getattr(self, "before_ahead", None) is None:
            self.before_ahead = subprocess.run([GIT, "rev-parse", "HEAD"], cwd=self.path, env=self.env, check=True,
                                               capture_output=True, text=True).stdout.strip()
            with open(os.path.join(self.path, "AHEAD"), "w") as f:
                f.write("main moves on\n")
            run_git(self.env, self.path, "add", "AHEAD")
            run_git(self.env, self.path, "commit", "-q", "-m", "main moves on")

    def main_back(self):
        if getattr(self, "before_ahead", None) is not None:
            run_git(self.env, self.path, "reset", "-q", "--hard", self.before_ahead)
            self.before_ahead = None

    def remove_session(self, name, branch=None):
        if os.path.exists(self.session_path(name)):
            run_git(self.env, self.path, "worktree", "remove", "--force", self.session_path(name))
        if branch:
            subprocess.run([GIT, "branch", "-D", branch], cwd=self.path, env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def commands(repo):
    """(name, arguments, standard input, preparation) of each measured command. A
    preparation puts back what the command changes, so every run starts alike; after the
    command's last run it is undone, so the repository keeps its number of sessions."""
    last = repo.sessions[-1]
    no_new = lambda: repo.remove_session("bench-new", "feature/bench-new")
    no_checkout = lambda: repo.remove_session("feature-co")
    return [
        ("switch", ["switch", last], b"", None, None),
        ("list", ["list"], b"\r", None, None),
        ("complete", ["__complete", "switch", ""], b"", None, None),
        ("create", ["create"], b"bench new\n", no_new, no_new),
        ("checkout", ["checkout", "feature/co"], b"", no_checkout, no_checkout),
        ("cleanup", ["cleanup", "gone"], b"n\n", lambda: repo.add_session("gone"),
         lambda: repo.remove_session("gone", "feature/gone")),
        ("rebase", ["rebase", f"feature/{repo.sessions[0]}"], b"", None, None),
        ("fanout-checks", ["fanout"], b"no\n", None, None),
        ("fanout-behind", ["fanout"], b"no\n", repo.main_ahead, repo.main_back),
    ]


def timed_run(program, args, stdin_path, env, cwd):
    """Wall time in seconds, CPU seconds (the program and its reaped children) and exit status."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    os.chdir(cwd)
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program, *args], env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def plan(program, args, stdin_bytes, env, cwd, workdir):
    """The git runs `program` makes for the command, through a recording git first on PATH."""
    bindir = os.path.join(workdir, "recorder")
    log = os.path.join(workdir, "git.log")
    os.makedirs(bindir, exist_ok=True)
    with open(os.path.join(bindir, "git"), "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{log}"\nexec {GIT} "$@"\n')
    os.chmod(os.path.join(bindir, "git"), 0o755)
    if os.path.exists(log):
        os.remove(log)
    traced = dict(env, PATH=bindir + os.pathsep + env["PATH"])
    subprocess.run([program, *args], input=stdin_bytes, cwd=cwd, env=traced, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [line.rstrip("\n") for line in f]


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--old", required=True, help="the build to compare against")
    p.add_argument("--new", required=True, help="the build under test")
    p.add_argument("--sizes", type=int, nargs="+", default=[1, 100, 500])
    p.add_argument("--commands", nargs="*", help="only these commands")
    p.add_argument("--budget", type=float, default=8.0, help="seconds of runs per command and size")
    p.add_argument("--min-rounds", type=int, default=5)
    p.add_argument("--max-rounds", type=int, default=200)
    p.add_argument("--show-plans", action="store_true", help="print each git run of both plans")
    opts = p.parse_args()
    opts.old, opts.new = os.path.abspath(opts.old), os.path.abspath(opts.new)

    rows = []
    for n in opts.sizes:
        with tempfile.TemporaryDirectory() as tmp:
            print(f"setting up {n} session(s)...", file=sys.stderr)
            repo = Repo(tmp, n)
            stdin_path = os.path.join(tmp, "stdin")
            for name, args, stdin_bytes, prepare, finish in commands(repo):
                if opts.commands and name not in opts.commands:
                    continue
                with open(stdin_path, "wb") as f:
                    f.write(stdin_bytes)
                plans = {}
                for label, program in (("old", opts.old), ("new", opts.new)):
                    if prepare:
                        prepare()
                    plans[label] = plan(program, args, stdin_bytes, repo.env, repo.path, tmp)
                    if opts.show_plans:
                        print(f"# {name} at {n}: {label}", *plans[label], sep="\n  ", file=sys.stderr)
                times = {"old": ([], []), "new": ([], [])}
                spent, rounds = 0.0, 0
                while rounds < opts.max_rounds and (rounds < opts.min_rounds or spent < opts.budget):
                    order = ("old", "new") if rounds % 2 == 0 else ("new", "old")
                    for label in order:
                        if prepare:
                            prepare()
                        program = opts.old if label == "old" else opts.new
                        wall, cpu, code = timed_run(program, args, stdin_path, repo.env, repo.path)
                        if code != 0:
                            sys.exit(f"{name} at {n} sessions: {label} build exited with {code}")
                        times[label][0].append(wall)
                        times[label][1].append(cpu)
                        spent += wall
                    rounds += 1
                if finish:
                    finish()
                old_wall, new_wall = statistics.median(times["old"][0]), statistics.median(times["new"][0])
                old_cpu, new_cpu = statistics.median(times["old"][1]), statistics.median(times["new"][1])
                rows.append((name, n, rounds, old_wall, new_wall, new_wall / old_wall,
                             new_cpu / old_cpu if old_cpu else float("nan"),
                             len(plans["old"]), len(plans["new"])))
                print(f"{name:14} {n:4}  {rows[-1][5]:.2f}x", file=sys.stderr)

    print("| command | sessions | rounds | old (ms) | new (ms) | new/old wall | new/old CPU | git runs old → new |")
    print("|---|---:|---:|---:|---:|---:|---:|---|")
    for name, n, rounds, ow, nw, rw, rc, po, pn in rows:
        print(f"| {name} | {n} | {rounds} | {ow * 1000:.1f} | {nw * 1000:.1f} | {rw:.2f}× | {rc:.2f}× | {po} → {pn} |")


if __name__ == "__main__":
    main()
