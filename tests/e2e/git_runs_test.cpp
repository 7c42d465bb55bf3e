// Which git runs each command makes, counted by a recording git in front of the real one:
// each fact is asked once, and only the facts the command uses. Runs that happen side by
// side are compared without their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pty.h"
#include "support/worktrees.h"

namespace {

using Runs = std::vector<std::string>;

const std::string kList = "worktree list --porcelain -z";

// The one run that lists the commits a rebase onto `onto` replays, with what each touches.
std::string replayed(const std::string& onto) {
  return "log -z --no-color --no-show-signature --no-ext-diff --no-relative --no-renames --name-status "
         "--format=%x01%P --end-of-options " +
         onto + "..HEAD --";
}

// A repository "proj" with the session "one" (feature/one) and a git on PATH that writes
// each run's arguments to a log before it runs the real git.
struct Plans : testing_support::RepoTest {
  std::string one = NewSession("one");
  testing_support::GitRecorder git{env};

  // The runs of one command, sorted.
  Runs runs(const std::vector<std::string>& args, const std::string& dir, const std::string& input = "") {
    git.Take();
    auto r = env.Tandrel(args, dir, input);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Runs made = git.Take();
    std::sort(made.begin(), made.end());
    return made;
  }
};

Runs sorted(Runs runs) {
  std::sort(runs.begin(), runs.end());
  return runs;
}

// The commands that move between sessions read the worktree list and nothing else: the
// main folder is its first entry.
TEST_F(Plans, SessionListsAreOneRun) {
  EXPECT_EQ(runs({"switch", "one"}, repo.path()), Runs{kList});
  EXPECT_EQ(runs({"switch", "one"}, one), Runs{kList});
  EXPECT_EQ(runs({"list"}, repo.path(), "\n"), Runs{kList});
  EXPECT_EQ(runs({"work", "--", "true"}, repo.path(), "\n"), Runs{kList});
  EXPECT_EQ(runs({"__complete", "switch", ""}, repo.path()), Runs{kList});
  EXPECT_EQ(runs({"__complete", "rebase", ""}, repo.path()), Runs{kList});
  EXPECT_EQ(runs({"switch", "--print-path", "one"}, repo.path()), Runs{kList});
}

// Every session's state: one run for the refs (upstreams, dates, the main branch), then
// per worktree its status and its commits against the main branch. A detached HEAD's
// commit time is asked of it alone; a session whose folder is gone is asked nothing.
TEST_F(Plans, ListJson) {
  const std::string refs =
      "for-each-ref --format=%(refname)%00%(symref)%00%(upstream)%00%(upstream:short)%00%(committerdate:unix) "
      "refs/heads/ refs/remotes/";
  const std::string status = "--no-optional-locks status --porcelain=v2 -z --branch";
  const std::string counts = "rev-list --left-right --count --end-of-options refs/heads/main...HEAD --";
  EXPECT_EQ(runs({"list", "--json"}, repo.path()), sorted({kList, refs, status, status, counts, counts}));

  // On a terminal the list reads the same states while it is shown.
  git.Take();
  {
    testing_support::PtyProcess p(env, {testing_support::TandrelBin(), "list"}, repo.path());
    EXPECT_TRUE(p.WaitFor("\x1b[1;38;5;202m→ main (main)\x1b[0m  \x1b[38;5;241m")) << p.Output();
    EXPECT_TRUE(p.WaitFor("  one (feature/one)  \x1b[38;5;241m")) << p.Output();
    p.Write("q");
    EXPECT_EQ(p.Wait(), 0);
  }
  Runs shown = git.Take();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, sorted({kList, refs, status, status, counts, counts}));

  std::string two = NewSession("two");
  std::string head = repo.Git({"rev-parse", "HEAD"}, two);
  repo.Git({"switch", "-q", "--detach"}, two);
  std::filesystem::remove_all(one);
  EXPECT_EQ(runs({"list", "--json"}, repo.path()),
            sorted({kList, refs, status, status, counts, counts,
                    "log -1 --format=%ct --end-of-options " + head + " --"}));
}

// The worktree list names the main folder, the repository's name and the worktrees in
// its store folder; checkout also reads there whether the branch is checked out.
TEST_F(Plans, CreateAndCheckout) {
  std::string made = testing_support::StorePath(env, "proj", "new-thing");
  EXPECT_EQ(runs({"create"}, repo.path(), "new thing\n"),
            sorted({kList, "branch --show-current",
                    "rev-parse --verify --end-of-options refs/heads/feature/new-thing",
                    "branch --end-of-options feature/new-thing",
                    "worktree add --end-of-options " + made + " feature/new-thing"}));
  repo.Git({"branch", "topic"});
  std::string opened = testing_support::StorePath(env, "proj", "topic");
  EXPECT_EQ(runs({"checkout", "topic"}, repo.path()),
            sorted({kList, "rev-parse --verify --end-of-options refs/heads/topic",
                    "branch --show-current", "worktree add --end-of-options " + opened + " topic"}));
}

// With setup files: git lists what the main worktree ignores and what the copy patterns
// match, once each; a local settings file is asked about once, whether git tracks it.
TEST_F(Plans, CreateWithSetupFiles) {
  repo.Write(".tandrel.yaml", "copy: [.env, \"!x\"]\n");
  repo.Write(".gitignore", ".env\n");
  repo.Write(".env", "x\n");
  repo.Write(".tandrel.local.yaml", "copy: [y]\n");
  std::string made = testing_support::StorePath(env, "proj", "new-thing");
  EXPECT_EQ(runs({"create"}, repo.path(), "new thing\n"),
            sorted({kList, "branch --show-current", "ls-files -z -- .tandrel.local.yaml",
                    "rev-parse --verify --end-of-options refs/heads/feature/new-thing",
                    "branch --end-of-options feature/new-thing",
                    "worktree add --end-of-options " + made + " feature/new-thing",
                    "ls-files --others --ignored --exclude-standard --directory -z",
                    "ls-files --others --ignored --directory -z --exclude=.env --exclude=!x --exclude=y"}));
}

// trust and setup read the worktree list, which names the main folder and the sessions;
// their commands run no git of their own, and nothing asks git whether the untracked
// local file is tracked when there is none.
TEST_F(Plans, TrustAndSetup) {
  repo.Write(".tandrel.yaml", "setup: [\"true\"]\n");
  EXPECT_EQ(runs({"trust", "--yes"}, repo.path()), Runs{kList});
  EXPECT_EQ(runs({"setup", "one"}, repo.path()), Runs{kList});
  EXPECT_EQ(runs({"setup"}, one), Runs{kList});
}

// A branch no local branch has: the remotes' addresses and their remote-tracking refs in
// one run each, the name's check, and the worktree on a new branch that tracks it. A
// pull request: gh, then the remotes, the branch's name, the fetch of its head, the
// branch's three settings and its worktree.
TEST_F(Plans, CheckoutFromRemotes) {
  testing_support::TempDir side;
  std::string origin = side / "origin.git";
  env.Git(side.path(), {"init", "-q", "--bare", origin});
  repo.Git({"remote", "add", "origin", origin});
  repo.Git({"push", "-q", "origin", "main:refs/heads/topic", "main:refs/pull/7/head"});
  std::string opened = testing_support::StorePath(env, "proj", "topic");
  EXPECT_EQ(runs({"checkout", "topic"}, repo.path()),
            sorted({kList, "rev-parse --verify --end-of-options refs/heads/topic",
                    "config -z --get-regexp ^remote\\..*\\.url$",
                    "for-each-ref --format=%(refname)%00%(objectname)%00%(symref) refs/remotes/origin/topic",
                    "check-ref-format --branch topic",
                    "worktree add --track -b topic --end-of-options " + opened + " refs/remotes/origin/topic"}));

  testing_support::WriteFile(side / "gh", R"(#!/bin/sh
echo '{"headRefName":"fix","isCrossRepository":false,"title":"T","url":"https://github.com/o/proj/pull/7"}'
)", 0755);
  env.PrependPath(side.path());
  std::string fix = testing_support::StorePath(env, "proj", "fix");
  EXPECT_EQ(runs({"checkout", "pr:7"}, repo.path()),
            sorted({kList, "config -z --get-regexp ^remote\\..*\\.url$", "check-ref-format --branch fix",
                    "rev-parse --verify --end-of-options refs/heads/fix",
                    "fetch --no-tags --end-of-options origin refs/pull/7/head:refs/heads/fix",
                    "config --end-of-options branch.fix.remote origin",
                    "config --end-of-options branch.fix.merge refs/heads/fix",
                    "config --end-of-options branch.fix.tandrel-pull-request https://github.com/o/proj/pull/7",
                    "worktree add --end-of-options " + fix + " fix"}));
}

// The list names the main folder, from which the session is removed. Before: both
// folders' repository, the session's index (submodules and hidden files) and its work;
// and once more its changes right before the removal.
const std::string kCommonDir = "rev-parse --path-format=absolute --git-common-dir";
const Runs kRemovalChecks = {kCommonDir, kCommonDir, "ls-files -s -v -z",
                             "--no-optional-locks status --porcelain --untracked-files=normal --ignore-submodules=all",
                             "--no-optional-locks status --porcelain -z --untracked-files=normal --ignore-submodules=all --no-renames"};

Runs with(Runs runs, const Runs& more) {
  runs.insert(runs.end(), more.begin(), more.end());
  return sorted(runs);
}

TEST_F(Plans, Cleanup) {
  EXPECT_EQ(runs({"cleanup", "one"}, repo.path(), "n\n"),
            with({kList, "worktree remove --force --end-of-options " + one}, kRemovalChecks));
}

// After the removals, one run names the main branch and one switches to it.
TEST_F(Plans, CleanupAllSwitchesToTheMainBranch) {
  EXPECT_EQ(runs({"cleanup", "--all"}, repo.path(), "\nn\n"),
            with({kList, "worktree remove --force --end-of-options " + one,
                  "for-each-ref --format=%(refname)%00%(symref)%00%(upstream) refs/remotes/origin/HEAD "
                  "refs/heads/main refs/heads/master",
                  "switch --no-guess --end-of-options main"},
                 kRemovalChecks));
}

// Our own folder's branch, commit and changes come from one status run; the target's
// branch and commit from the list. A command left halfway is read in each worktree's own
// git folder, with no run. At the target's own commit nothing can be in the way.
TEST_F(Plans, Rebase) {
  const std::string status = "--no-optional-locks status --porcelain=v2 -z --branch --untracked-files=no --ignore-submodules";
  EXPECT_EQ(runs({"rebase", "feature/one"}, repo.path()),
            sorted({status, kList, "--no-optional-locks status --porcelain",
                    "rebase --no-autostash --end-of-options refs/heads/feature/one"}));

  // A target with a commit of its own: what it adds, and what every commit of ours that
  // is replayed touches, is checked against our files.
  repo.Write("one.txt", "one\n", one);
  repo.Commit("work in one", one);
  EXPECT_EQ(runs({"rebase", "feature/one"}, repo.path()),
            sorted({status, kList, "--no-optional-locks status --porcelain",
                    "diff-tree -r -z --no-renames --name-status --end-of-options HEAD refs/heads/feature/one --",
                    replayed("refs/heads/feature/one"),
                    "rebase --no-autostash --end-of-options refs/heads/feature/one"}));

  // The numbered list asks each worktree's changes once; the chosen one is not asked
  // again. Commits are counted only where they differ: two is at one's own commit.
  std::string two = NewSession("two");
  repo.Write("main.txt", "main moves\n");
  repo.Commit("main moves");
  EXPECT_EQ(runs({"rebase"}, one, "1\n"),
            sorted({status, kList, "--no-optional-locks status --porcelain", "--no-optional-locks status --porcelain",
                    "rev-list --left-right --count --end-of-options refs/heads/feature/one...HEAD --",
                    "diff-tree -r -z --no-renames --name-status --end-of-options HEAD refs/heads/main --",
                    replayed("refs/heads/main"), "rebase --no-autostash --end-of-options refs/heads/main"}));
}

// Once: the refs that name the main branch and the targets' upstreams. Per target: a
// command left halfway (read in its git folder, with no run), changes, and (unless it is
// at the source's own commit) one count of commits both ways; when it lacks some, the
// files in the way, and when it has commits of its own, the paths they touch.
TEST_F(Plans, FanoutChecks) {
  std::string two = NewSession("two");
  std::string refs =
      "for-each-ref --format=%(refname)%00%(symref)%00%(upstream) refs/remotes/origin/HEAD refs/heads/main "
      "refs/heads/master";
  for (const auto& wt : testing_support::ListWorktrees(repo)) {
    if (wt.path != repo.path()) refs += " refs/heads/" + wt.branch;
  }
  EXPECT_EQ(runs({"fanout"}, repo.path(), "no\n"),
            sorted({"branch --show-current", kList, refs, "--no-optional-locks status --porcelain", "--no-optional-locks status --porcelain"}));

  repo.Write("main.txt", "main moves\n");
  repo.Commit("main moves");
  repo.Write("one.txt", "one\n", one);
  repo.Commit("work in one", one);
  Runs behind = {"branch --show-current", kList, refs};
  for (const std::string& path : {one, two}) {
    behind.insert(behind.end(),
                  {"--no-optional-locks status --porcelain",
                   "rev-list --left-right --count --end-of-options refs/heads/main...HEAD --",
                   "diff-tree -r -z --no-renames --name-status --end-of-options HEAD refs/heads/main --"});
    if (path == one) behind.push_back(replayed("refs/heads/main"));
  }
  EXPECT_EQ(runs({"fanout"}, repo.path(), "no\n"), sorted(behind));
}

}  // namespace

namespace {

// The runs with what differs from one run to the next written the same way: commit and
// tree ids as <id>, the temporary files beside the index as <index>.<tmp>.
Runs normalized(Runs runs) {
  const std::regex id("\\b[0-9a-f]{7,40}\\b");
  const std::regex tmp("[^ =]*index\\.tandrel-[0-9a-f]{8}");
  for (std::string& run : runs) run = std::regex_replace(std::regex_replace(run, tmp, "<index>.<tmp>"), id, "<id>");
  return sorted(runs);
}

// Carrying reads the folder's top, index file and conflicts, records the work through
// temporary index files (the index, the tracked files on disk, the untracked files) as
// three commits, and applies it in the session; a move then saves it, records it once
// more to see that nothing was written meanwhile, and clears the folder. --base is one
// run before anything.
TEST_F(Plans, CreateCarryAndMove) {
  repo.Write("README.md", "staged\n");
  repo.Git({"add", "README.md"});
  repo.Write("new.txt", "untracked\n");
  const Runs trees = {"write-tree", "add --update", "write-tree",
                      "ls-files -z --others --exclude-standard --full-name",
                      "--literal-pathspecs add --pathspec-from-file=<index>.<tmp> --pathspec-file-nul", "write-tree"};
  auto create = [&](const std::string& slug, const std::string& start) {
    const std::string folder = testing_support::StorePath(env, "proj", slug);
    return Runs{kList, "branch --show-current", "rev-parse --verify --end-of-options refs/heads/feature/" + slug,
                "branch --end-of-options feature/" + slug + " " + start,
                "worktree add --end-of-options " + folder + " feature/" + slug};
  };
  auto record = [&](const std::string& message) {
    Runs r = with({"rev-parse --show-toplevel", "rev-parse --path-format=absolute --git-path index",
                   "ls-files -z --unmerged --full-name", "log -1 --format=%H%x00%T%x00%h %s HEAD --",
                   "commit-tree --no-gpg-sign -p <id> -m index on main: <id> initial commit --end-of-options <id>",
                   "commit-tree --no-gpg-sign -m untracked files on main: <id> initial commit --end-of-options <id>",
                   "commit-tree --no-gpg-sign -p <id> -p <id> -p <id> -m On main: " + message +
                       " --end-of-options <id>",
                   "stash apply --index --quiet <id>"},
                  trees);
    return r;
  };

  EXPECT_EQ(normalized(runs({"create", "--carry", "carried"}, repo.path())),
            with(create("carried", "<id>"), record("carried into session carried")));
  EXPECT_EQ(normalized(runs({"create", "--move", "moved"}, repo.path())),
            with(with(create("moved", "<id>"), record("moved to session moved")),
                 with({"stash store --quiet --message On main: moved to session moved <id>", "reset --hard --quiet",
                       "clean --force -d --quiet"},
                      trees)));
  EXPECT_EQ(normalized(runs({"create", "--base", "main", "based"}, repo.path())),
            with(create("based", "<id>"), {"rev-parse --verify --quiet --end-of-options main^{commit}"}));
}

// Finding finished sessions: the list, one run for the main branch and the sessions'
// upstreams, one for the branches merged into main (and main's tree), one for the
// reflogs of those (moved, or never), and one merge for each branch that is not merged.
// The upstreams are asked only when a branch has one; each finished session's work once.
TEST_F(Plans, CleanupMergedFindsFinishedSessions) {
  const std::string work = "--no-optional-locks status --porcelain --untracked-files=normal --ignore-submodules=all";
  const std::string reflogs = "log -g --format=%gD%x00%H --end-of-options refs/heads/feature/one --";
  // The sessions' branches as full names, in git's list order.
  auto branches = [&] {
    std::string names;
    for (const auto& wt : testing_support::ListWorktrees(repo)) {
      if (wt.path != repo.path()) names += " refs/heads/" + wt.branch;
    }
    return names;
  };
  auto refs = [&] {
    return "for-each-ref --format=%(refname)%00%(symref)%00%(upstream) refs/remotes/origin/HEAD refs/heads/main "
           "refs/heads/master" +
           branches();
  };
  auto merged = [&] {
    return "for-each-ref --merged=refs/heads/main --format=%(refname)%00%(tree) refs/heads/main" + branches();
  };
  EXPECT_EQ(runs({"cleanup", "--merged", "--dry-run"}, repo.path()), sorted({kList, refs(), merged(), reflogs, work}));

  std::string two = NewSession("two");
  repo.Write("two.txt", "two\n", two);
  repo.Commit("work in two", two);
  const std::string mergeTwo = "merge-tree --write-tree --no-messages --name-only refs/heads/main refs/heads/feature/two";
  EXPECT_EQ(runs({"cleanup", "--merged", "--dry-run"}, repo.path()),
            sorted({kList, refs(), merged(), reflogs, mergeTwo, work}));

  // two's merge now conflicts: git cherry, its paths and main's commits since it left
  // follow, and a merge into the one of those that touched all of its paths. two has an
  // upstream (main), which is asked for once.
  repo.Write("two.txt", "main's own\n");
  repo.Commit("main writes two.txt");
  repo.Git({"branch", "--set-upstream-to=main", "feature/two"});
  EXPECT_EQ(runs({"cleanup", "--merged", "--dry-run"}, repo.path()),
            sorted({kList, refs(), merged(), reflogs, mergeTwo, work,
                    "cherry refs/heads/main refs/heads/feature/two",
                    "diff --name-only -z --no-renames --no-ext-diff --end-of-options "
                    "refs/heads/main...refs/heads/feature/two --",
                    "log -z --no-merges --no-renames --name-only --format=%x01%H %T --end-of-options refs/heads/main "
                    "^refs/heads/feature/two --",
                    "merge-tree --write-tree --no-messages --name-only " + repo.Git({"rev-parse", "main"}) +
                        " refs/heads/feature/two",
                    "for-each-ref --format=%(refname)%00%(symref)%00%(upstream) refs/heads/main"}));
}

}  // namespace
