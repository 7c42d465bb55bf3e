// What keeps a session from being removed, or is saved before it goes: submodules with
// work of their own, edits git is told not to look at, programs still running in the
// session, refusals found before or after the save, and a session whose creation was
// killed halfway.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pty.h"
#include "support/stop_point.h"

namespace {

using testing_support::AddSession;
using testing_support::HasBranch;
using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::StopPoint;
using testing_support::TempDir;
using testing_support::TestEnv;

namespace fs = std::filesystem;

const std::string kAsk = "Delete branch feature/alpha? (y/N): ";
const std::string kRefused = kAsk + "✗ Failed to cleanup session: ";
const std::string kCleaned = kAsk + "✓ Cleaned up session: alpha\n";

std::string stashLine(const std::string& id) {
  return "💡 Saved uncommitted changes of alpha in stash " + id + "; get them back with: git stash apply " + id + "\n";
}

std::string putBackLine(const std::string& id) {
  return "💡 Put the uncommitted changes of alpha back in place from stash " + id + "\n";
}

// The session was not touched: folder, branch, and no stash entry.
void expectKept(const testing_support::Repo& repo, const std::string& path) {
  EXPECT_TRUE(fs::exists(path + "/.git"));
  EXPECT_TRUE(HasBranch(repo, "feature/alpha"));
  EXPECT_EQ(repo.Git({"stash", "list"}), "");
}

// Takes the session alpha away by hand, lock or not, for the next case of a table.
void dropAlpha(const TestEnv& env, const testing_support::Repo& repo, const std::string& alpha) {
  env.Run({"git", "worktree", "unlock", alpha}, repo.path());
  fs::remove_all(alpha);
  repo.Git({"worktree", "prune"});
  repo.Git({"branch", "-D", "feature/alpha"});
}

class CleanupKeeps : public testing_support::RepoTest {
 protected:
  CleanupKeeps() : RepoTest("shop") {}
};

// The session alpha holding a checked-out submodule lib, whose origin is a local
// repository.
struct WithSubmodule : testing_support::RepoSetup {
  WithSubmodule() : RepoSetup("shop") {
    origin = fs::path(repo.path()).parent_path().string() + "/lib-origin";
    fs::create_directories(origin);
    env.Git(origin, {"init", "-q"});
    env.Git(origin, {"commit", "-q", "--allow-empty", "-m", "lib starts"});
    env.Git(repo.path(), {"-c", "protocol.file.allow=always", "submodule", "add", "-q", origin, "lib"});
    repo.Git({"commit", "-q", "-m", "add lib"});
    alpha = AddSession(env, repo, "alpha", "feature/alpha");
    env.Git(alpha, {"-c", "protocol.file.allow=always", "submodule", "update", "--init", "-q"});
    lib = alpha + "/lib";
  }

  std::string origin, alpha, lib;
};

// A submodule's commits on no remote branch and its uncommitted changes go with the
// session (its repository lives in the session's git folder) and no stash of the session
// holds them: the session stays, whatever diff.ignoreSubmodules says, and the command it
// prints pushes the commits, after which the session goes.
TEST(CleanupKeepsSubmodules, WorkOnlyTheSubmoduleHoldsKeepsTheSession) {
  struct Case {
    std::string name;
    std::function<void(const WithSubmodule&)> work;
    std::string why;   // after "submodule lib ", with <id> for the commit and <lib> for its folder
    std::string fix;   // what the user does before the session can go
  };
  const std::vector<Case> cases = {
      {"a commit on the detached HEAD",
       [](const WithSubmodule& s) { s.env.Git(s.lib, {"commit", "-q", "--allow-empty", "-m", "fix in lib"}); },
       "has commits on none of its remote branches: <id>; they would go with the session, push them first: "
       "git -C <lib> push origin HEAD:refs/heads/<branch>",
       "git -C <lib> push -q origin HEAD:refs/heads/saved"},
      {"a commit on a branch of its own",
       [](const WithSubmodule& s) {
         s.env.Git(s.lib, {"switch", "-q", "-c", "topic"});
         s.env.Git(s.lib, {"commit", "-q", "--allow-empty", "-m", "fix in lib"});
         s.env.Git(s.lib, {"switch", "-q", "--detach", "HEAD~"});
       },
       "has commits on none of its remote branches: <id>; they would go with the session, push them first: "
       "git -C <lib> push origin --all",
       "git -C <lib> push -q origin --all"},
      {"an uncommitted edit",
       [](const WithSubmodule& s) { s.repo.Write("notes.txt", "only here\n", s.lib); },
       "has uncommitted changes, which no stash of the session saves; commit and push them first (in <lib>)",
       "git -C <lib> add notes.txt && git -C <lib> commit -q -m notes && "
       "git -C <lib> push -q origin HEAD:refs/heads/saved"},
  };
  for (const Case& c : cases) {
    for (bool ignored : {false, true}) {
      SCOPED_TRACE(c.name + (ignored ? ", diff.ignoreSubmodules=all" : ""));
      WithSubmodule s;
      if (ignored) s.repo.Git({"config", "diff.ignoreSubmodules", "all"});
      c.work(s);
      // The one commit no remote branch has (commits made in one second tie on their dates).
      std::string id = s.env.Git(s.lib, {"log", "-1", "--format=%h", "--branches", "HEAD", "--not", "--remotes"});
      auto fill = [&](std::string text) {
        for (auto [key, value] : {std::pair<std::string, std::string>{"<id>", id}, {"<lib>", s.lib}}) {
          for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
          }
        }
        return text;
      };

      auto r = s.env.Tandrel({"cleanup", "alpha"}, s.repo.path(), "y\n");
      EXPECT_EQ(r.out, kRefused + "submodule lib " + fill(c.why) + "\n");
      expectKept(s.repo, s.alpha);
      EXPECT_TRUE(fs::exists(s.lib + "/.git"));

      auto fixed = s.env.Run({"bash", "-c", fill(c.fix)}, s.repo.path());
      ASSERT_EQ(fixed.status, 0) << fixed.out << fixed.err;
      // The stash may hold the commit the submodule was moved to.
      r = s.env.Tandrel({"cleanup", "alpha"}, s.repo.path(), "y\n");
      EXPECT_EQ(r.out.substr(0, kCleaned.size()), kCleaned) << r.out;
      EXPECT_FALSE(fs::exists(s.alpha));
    }
  }
}

// Files git is told not to look at (skip-worktree, assume-unchanged) keep their edits:
// they are stashed with the rest and come back in the main worktree. A skip-worktree
// file a sparse checkout left off the disk is no edit.
TEST_F(CleanupKeeps, HiddenEditsAreStashedAndComeBack) {
  repo.Write("skipped.txt", "committed\n");
  repo.Write("assumed.txt", "committed\n");
  repo.Write("sparse.txt", "committed\n");
  repo.Commit("three files");
  struct Case {
    std::string file, flag;
  };
  const std::vector<Case> cases = {{"skipped.txt", "--skip-worktree"}, {"assumed.txt", "--assume-unchanged"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    std::string alpha = AddSession(env, repo, "alpha", "feature/alpha");
    repo.Git({"update-index", c.flag, "--", c.file}, alpha);
    repo.Write(c.file, "edited where git does not look\n", alpha);
    ASSERT_EQ(repo.Git({"status", "--porcelain"}, alpha), "");
    // Left out of a sparse checkout: marked and gone from the disk.
    repo.Git({"update-index", "--skip-worktree", "--", "sparse.txt"}, alpha);
    fs::remove(alpha + "/sparse.txt");

    auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
    std::string stash = repo.Git({"rev-parse", "refs/stash"});
    EXPECT_EQ(r.out, kCleaned + stashLine(stash));
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_EQ(repo.Git({"stash", "show", "--name-only", stash}), c.file);
    repo.Git({"stash", "pop", "-q"});
    EXPECT_EQ(ReadFile(repo.path() + "/" + c.file), "edited where git does not look\n");
    EXPECT_EQ(ReadFile(repo.path() + "/sparse.txt"), "committed\n");
    repo.Git({"checkout", "-q", "--", c.file});
  }
}

// A program standing in the session or holding a file open there keeps it, in each way
// to remove; once it ends, the session goes.
TEST_F(CleanupKeeps, RunningProgramKeepsTheSession) {
  std::string alpha = AddSession(env, repo, "alpha", "feature/alpha");
  std::string beta = AddSession(env, repo, "beta", "feature/beta");
  struct Case {
    std::string name, script, dir;
  };
  const std::vector<Case> cases = {
      {"standing in it", "echo ready; exec sleep 600", alpha},
      {"writing a file in it", "exec 3>>\"$0\"/server.log; echo ready; exec sleep 600", repo.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProcess program(env, {"bash", "-c", c.script, alpha}, c.dir);
    ASSERT_TRUE(program.WaitFor("ready"));
    const std::string line = "✗ sleep (pid " + std::to_string(program.Pid()) + ") is running in alpha\n";

    auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
    EXPECT_EQ(r.out, kAsk + line);
    r = env.Tandrel({"cleanup"}, repo.path(), "2\ny\n");
    EXPECT_NE(r.out.find(kAsk + line), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(alpha + "/.git"));
    EXPECT_TRUE(HasBranch(repo, "feature/alpha"));
  }
  auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\ny\n");
  EXPECT_NE(r.out.find("\n✅ All 2 worktrees removed successfully!\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(alpha));
  EXPECT_FALSE(fs::exists(beta));
}

// The shell the command was typed in, and the other commands of its pipeline, stand in
// the session without keeping it: the shell integration moves the shell out.
TEST_F(CleanupKeeps, TheShellThatRunsTheCommandDoesNotKeepItsSession) {
  std::string alpha = AddSession(env, repo, "alpha", "feature/alpha");
  auto r = env.Run({"bash", "-c", "cd \"$1\" && \"$2\" cleanup alpha | cat; true", "_", alpha,
                    testing_support::TandrelBin()}, repo.path(), "y\n");
  EXPECT_EQ(r.out.substr(0, kCleaned.size()), kCleaned) << r.out << r.err;
  EXPECT_FALSE(fs::exists(alpha));
  // Another shell standing there is a program like any other.
  std::string beta = AddSession(env, repo, "beta", "feature/beta");
  PtyProcess shell(env, {"bash", "--norc", "-i"}, beta);
  shell.Write("echo rea''dy\n");
  ASSERT_TRUE(shell.WaitFor("ready"));
  r = env.Tandrel({"cleanup", "beta"}, repo.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/beta? (y/N): ✗ bash (pid " + std::to_string(shell.Pid()) +
                       ") is running in beta\n");
}

// Refusals git would give only after the work is saved are found before: the work stays
// where it was and nothing goes to a stash.
TEST_F(CleanupKeeps, RefusalsAreFoundBeforeTheSave) {
  struct Case {
    std::string name;
    std::function<std::string(const std::string&)> setUp;  // gives the expected reason
  };
  const std::vector<Case> cases = {
      {"locked with a reason",
       [&](const std::string& alpha) {
         repo.Git({"worktree", "lock", "--reason", "on a stick", alpha});
         return alpha + " is locked (on a stick); unlock it first with: git worktree unlock " + alpha;
       }},
      {"locked",
       [&](const std::string& alpha) {
         repo.Git({"worktree", "lock", alpha});
         return alpha + " is locked; unlock it first with: git worktree unlock " + alpha;
       }},
      {"a folder another repository took over",
       [&](const std::string& alpha) {
         std::string other = fs::path(repo.path()).parent_path().string() + "/other";
         fs::create_directories(other);
         env.Git(other, {"init", "-q"});
         env.Git(other, {"commit", "-q", "--allow-empty", "-m", "other"});
         fs::remove_all(alpha);
         env.Git(other, {"worktree", "add", "-q", "-b", "theirs", alpha});
         return alpha + " belongs to another repository (" + other + "/.git); it stays";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string alpha = AddSession(env, repo, "alpha", "feature/alpha");
    std::string reason = c.setUp(alpha);
    repo.Write("wip.txt", "wip\n", alpha);
    auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
    EXPECT_EQ(r.out, kRefused + reason + "\n");
    expectKept(repo, alpha);
    EXPECT_EQ(ReadFile(alpha + "/wip.txt"), "wip\n");
    EXPECT_EQ(env.Git(alpha, {"stash", "list"}), "");
    dropAlpha(env, repo, alpha);
  }
}

// git refuses after the save (the session was locked meanwhile), or a file was written
// after it: the stash goes back into the session, staged work staged again and hidden
// files marked again, and a line says so.
TEST_F(CleanupKeeps, RefusalAfterTheSavePutsTheWorkBack) {
  repo.Write("hidden.txt", "committed\n");
  repo.Commit("hidden file");
  struct Case {
    std::string name, stopAt;
    std::function<void(const std::string&)> meanwhile;
    std::function<std::string(const std::string&)> reason;
  };
  const std::vector<Case> cases = {
      {"locked meanwhile", "worktree remove",
       [&](const std::string& alpha) { repo.Git({"worktree", "lock", alpha}); },
       [](const std::string&) {
         return "failed to remove worktree: exit status 128: fatal: cannot remove a locked working tree;";
       }},
      {"written meanwhile", "--no-optional-locks status --porcelain -z",
       [&](const std::string& alpha) { repo.Write("late.txt", "late\n", alpha); },
       [](const std::string& alpha) { return "late.txt changed in " + alpha + " while its work was being saved; it stays"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string alpha = AddSession(env, repo, "alpha", "feature/alpha");
    repo.Write("staged.txt", "staged\n", alpha);
    repo.Git({"add", "staged.txt"}, alpha);
    repo.Write("wip.txt", "wip\n", alpha);
    repo.Git({"update-index", "--skip-worktree", "--", "hidden.txt"}, alpha);
    repo.Write("hidden.txt", "hidden edit\n", alpha);

    env.Set("NO_COLOR", "1");
    TempDir bin;
    StopPoint stop;
    testing_support::StopGitAt(env, c.stopAt, stop, bin);
    PtyProcess p(env, {testing_support::TandrelBin(), "cleanup", "alpha"}, repo.path());
    ASSERT_TRUE(p.WaitFor("(y/N): "));
    p.Write("y\n");
    ASSERT_TRUE(stop.WaitReached());
    std::string stash = repo.Git({"rev-parse", "refs/stash"});
    c.meanwhile(alpha);
    stop.Release();
    EXPECT_EQ(p.Wait(), 1);
    EXPECT_EQ(testing_support::WithoutCarriageReturns(p.Output()),
              "Delete branch feature/alpha? (y/N): y\n✗ Failed to cleanup session: " + c.reason(alpha) + "\n" +
                  putBackLine(stash));
    EXPECT_EQ(repo.Git({"stash", "list"}), "");
    EXPECT_EQ(ReadFile(alpha + "/wip.txt"), "wip\n");
    EXPECT_EQ(ReadFile(alpha + "/hidden.txt"), "hidden edit\n");
    EXPECT_EQ(repo.Git({"diff", "--cached", "--name-only"}, alpha), "staged.txt");
    EXPECT_EQ(repo.Git({"ls-files", "-v", "--", "hidden.txt"}, alpha), "S hidden.txt");
    dropAlpha(env, repo, alpha);
  }
}

// A create killed outright while git checks out the session's files leaves it locked with
// git's "initializing" and half checked out. While the create still runs, cleanup keeps
// it; once nothing runs there, create tells what it is instead of a way into it, and
// cleanup removes it.
TEST_F(CleanupKeeps, SessionOfAKilledCreate) {
  StopPoint stop;
  TempDir filter;
  testing_support::WriteFile(filter / "smudge", "#!/bin/sh\n" + stop.Script() + "exec cat\n", 0755);
  repo.Write(".gitattributes", "*.slow filter=stop\n");
  repo.Write("a.slow", "slow\n");
  repo.Commit("a file checked out slowly");
  repo.Git({"config", "filter.stop.smudge", filter / "smudge"});
  env.Set("NO_COLOR", "1");
  const std::string half = testing_support::StorePath(env, "shop", "half-done");
  {
    PtyProcess create(env, {testing_support::TandrelBin(), "create"}, repo.path());
    ASSERT_TRUE(create.WaitFor("working on? "));
    create.Write("half done\n");
    ASSERT_TRUE(stop.WaitReached());
    // The create holds the repository: the cleanup waits for it, then names it.
    auto r = env.Tandrel({"cleanup", "half-done"}, repo.path(), "y\n");
    EXPECT_NE(r.out.find("another tandrel (pid " + std::to_string(create.Pid()) + ") is changing this repository"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(half + "/.git"));
    // Everything the create started, at once.
    ::kill(-create.Pid(), SIGKILL);
    EXPECT_EQ(create.Wait(), 128 + SIGKILL);
  }
  ASSERT_NE(repo.Git({"worktree", "list", "--porcelain"}).find("locked initializing"), std::string::npos);

  auto r = env.Tandrel({"create"}, repo.path(), "half done\n");
  EXPECT_NE(r.out.find("  Branch: feature/half-done\n"
                       "  Its session half-done was never finished (a create was stopped while it checked out files)\n"
                       "  Remove it with: tandrel cleanup half-done\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("tandrel switch"), std::string::npos) << r.out;

  r = env.Tandrel({"cleanup", "half-done"}, repo.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/half-done? (y/N): ✓ Cleaned up session: half-done\n");
  EXPECT_FALSE(fs::exists(half));
  EXPECT_FALSE(HasBranch(repo, "feature/half-done"));
  EXPECT_EQ(repo.Git({"worktree", "list"}).find("half-done"), std::string::npos);
}

}  // namespace
