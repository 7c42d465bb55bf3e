// The cleanup command: a named session, a numbered choice, or all sessions at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty.h"
#include "support/fixtures.h"

namespace {

using testing_support::AddSession;
using testing_support::HasBranch;
using testing_support::Repo;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::TestEnv;

namespace fs = std::filesystem;

const std::string kMenu =
    "🗑️  Select session to cleanup:\n"
    "\n"
    "  1. main (main)\n"
    "  2. alpha (feature/alpha)\n"
    "  3. beta (feature/beta)\n"
    "\n"
    "Enter number (or q to quit): ";

// The lines that tell how to get back what a removal kept.
std::string stashLine(const std::string& session, const std::string& id) {
  return "💡 Saved uncommitted changes of " + session + " in stash " + id + "; get them back with: git stash apply " +
         id + "\n";
}
std::string branchLine(const std::string& branch, const std::string& id, const std::string& restore) {
  return "💡 Deleted unmerged branch " + branch + " at " + id + "; get it back with: " + restore + " " + id + "\n";
}

// The command after "get ... back with: " on the output's line that begins with `prefix`.
std::string restoreCommand(const std::string& out, const std::string& prefix) {
  size_t line = out.find(prefix);
  if (line == std::string::npos) return "";
  const std::string marker = "back with: ";
  size_t start = out.find(marker, line) + marker.size();
  return out.substr(start, out.find('\n', start) - start);
}

std::string tail(const std::string& out, size_t n) { return out.substr(out.size() - std::min(out.size(), n)); }

class Cleanup : public testing_support::RepoTest {
 protected:
  Cleanup() : RepoTest("shop") {
    alpha = NewSession("alpha");
    beta = NewSession("beta");
  }
  // Nothing removed: both sessions and their branches are still there.
  void expectUntouched() {
    EXPECT_TRUE(fs::exists(alpha));
    EXPECT_TRUE(fs::exists(beta));
    EXPECT_TRUE(HasBranch(repo, "feature/alpha"));
    EXPECT_TRUE(HasBranch(repo, "feature/beta"));
  }
  // `cleanup alpha`, answered y, refused for `reason` after it stashed: the stash is told,
  // the branch stays, and the stash brings `file` back into the session that stayed.
  void expectRefusedWithTheStashTold(const std::string& reason, const std::string& file, const std::string& content) {
    auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
    std::string stash = repo.Git({"rev-parse", "refs/stash"});
    EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✗ Failed to cleanup session: " + reason + "\n" +
                         stashLine("alpha", stash));
    EXPECT_TRUE(HasBranch(repo, "feature/alpha"));
    EXPECT_EQ(env.Run({"bash", "-c", restoreCommand(r.out, "💡 Saved")}, alpha).status, 0);
    EXPECT_EQ(testing_support::ReadFile(alpha + "/" + file), content);
  }
  std::string alpha, beta;
};

TEST_F(Cleanup, NamedSessionWithBranchQuestion) {
  struct Case {
    std::string input;
    bool branchDeleted;
  };
  const std::vector<Case> cases = {
      {"y\n", true}, {"Y\n", true}, {"y\r\n", true}, {"\n", false}, {"n\n", false},
      {"yes\n", false}, {" y\n", false}, {"y \n", false}, {"", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::string path = AddSession(env, repo, "task", "feature/task");
    repo.Write("wip.txt", "uncommitted\n", path);  // saved in a stash before the removal
    auto r = env.Tandrel({"cleanup", "task"}, repo.path(), cases[i].input);
    std::string stash = repo.Git({"rev-parse", "refs/stash"});
    EXPECT_EQ(r.out, "Delete branch feature/task? (y/N): ✓ Cleaned up session: task\n" + stashLine("task", stash));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(HasBranch(repo, "feature/task"), !cases[i].branchDeleted);
    if (HasBranch(repo, "feature/task")) repo.Git({"branch", "-D", "feature/task"});
  }
}

// The closing lines of a removal that took the working folder away, run bare.
std::string handoffTo(const std::string& folder) {
  return "\ncd " + folder +
         "\n\n💡 Note: Shell integration is not active.\n"
         "To enable automatic directory switching, add this to your ~/.bashrc:\n"
         "  eval \"$(tandrel shell-init)\"\n"
         "  \n"
         "Then reload your shell:\n"
         "  source ~/.bashrc\n";
}

TEST_F(Cleanup, SessionRemovedFromInsideItselfLosesItsBranchToo) {
  repo.Write("work.txt", "done\n", alpha);
  repo.Commit("alpha's work", alpha);
  std::string tip = repo.Git({"rev-parse", "feature/alpha"});
  auto r = env.Tandrel({"cleanup", "alpha"}, alpha + "/", "y\n");
  // The shell stood in the removed folder: the handoff sends it to the main worktree,
  // after the line that tells how to get the branch back.
  EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✓ Cleaned up session: alpha\n" +
                       branchLine("feature/alpha", tip, "git branch feature/alpha") + handoffTo(repo.path()));
  EXPECT_FALSE(fs::exists(alpha));
  EXPECT_FALSE(HasBranch(repo, "feature/alpha"));
}

TEST_F(Cleanup, AllFromInsideASessionRemovesEveryBranch) {
  std::string gamma = AddSession(env, repo, "gamma", "feature/gamma");
  auto r = env.Tandrel({"cleanup", "--all"}, alpha, "\ny\n");
  // The working folder is gone: no branch is switched there, the shell goes to main's.
  const std::string tail =
      "✓ Successfully removed: alpha\n"
      "✓ Successfully removed: beta\n"
      "✓ Successfully removed: gamma\n"
      "\n"
      "✅ All 3 worktrees removed successfully!\n" +
      handoffTo(repo.path());
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;
  EXPECT_EQ(repo.Git({"branch", "--format=%(refname:short)"}), "main");
  EXPECT_FALSE(fs::exists(gamma));
}

// git refuses an unmerged branch in the user's language; whatever the language, the
// branch goes by force and the printed command brings it back, pasted into a shell.
TEST_F(Cleanup, UnmergedBranchIsDeletedWhenAskedToAndComesBack) {
  struct Case {
    std::string language, branch, restore;
  };
  const std::vector<Case> cases = {
      {"", "feature/task", "git branch feature/task"},
      {"de", "feature/task", "git branch feature/task"},
      {"fr", "feature/task", "git branch feature/task"},
      {"", "fix/it's-$HOME;x", "git branch 'fix/it'\\''s-$HOME;x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + " " + c.branch);
    env.Set("LANGUAGE", c.language.empty() ? std::nullopt : std::optional<std::string>(c.language));
    std::string path = AddSession(env, repo, "task", c.branch);
    repo.Write("work.txt", "done\n", path);
    repo.Commit("task's work", path);
    std::string tip = repo.Git({"rev-parse", "refs/heads/" + c.branch});
    auto r = env.Tandrel({"cleanup", "task"}, repo.path(), "y\n");
    EXPECT_EQ(r.out, "Delete branch " + c.branch + "? (y/N): ✓ Cleaned up session: task\n" +
                         branchLine(c.branch, tip, c.restore));
    EXPECT_FALSE(HasBranch(repo, c.branch));
    auto restored = env.Run({"bash", "-c", restoreCommand(r.out, "💡 Deleted")}, repo.path());
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(repo.Git({"rev-parse", "refs/heads/" + c.branch}), tip);
    repo.Git({"branch", "-D", c.branch});
  }
}

TEST_F(Cleanup, NameIsMatchedAgainstSessionNamesOnly) {
  for (const std::string arg : {"feature/alpha", "Alpha", "alph"}) {
    SCOPED_TRACE(arg);
    auto r = env.Tandrel({"cleanup", arg}, repo.path(), "y\n");
    EXPECT_EQ(r.out, "✗ Session not found: " + arg + "\n");
    EXPECT_EQ(r.status, 0);
  }
  expectUntouched();
}

TEST_F(Cleanup, NumberedChoice) {
  // Entry 2 by any text that starts with the number 2.
  for (const std::string choice : {"2", " 2 ", "2x", "2 more", "+2"}) {
    SCOPED_TRACE(choice);
    auto r = env.Tandrel({"cleanup"}, repo.path(), choice + "\nn\n");
    EXPECT_EQ(r.out, kMenu + "Delete branch feature/alpha? (y/N): ✓ Cleaned up session: alpha\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(alpha));
    EXPECT_TRUE(HasBranch(repo, "feature/alpha"));
    alpha = AddSession(env, repo, "alpha", "feature/alpha");
  }
}

TEST_F(Cleanup, InvalidOrNoChoiceRemovesNothing) {
  struct Case {
    std::string input, after;
  };
  const std::vector<Case> cases = {
      {"0\ny\n", "✗ Invalid selection\n"},   {"-1\ny\n", "✗ Invalid selection\n"},
      {"4\ny\n", "✗ Invalid selection\n"},   {"two\ny\n", "✗ Invalid selection\n"},
      {"Q\ny\n", "✗ Invalid selection\n"},   {"- 2\ny\n", "✗ Invalid selection\n"},
      {"99999999999999999999\ny\n", "✗ Invalid selection\n"},
      {"q\ny\n", ""},  {"\ny\n", ""},  {"  \ny\n", ""},  {"", ""},
      {std::string(70000, '2') + "\ny\n", ""},  // an over-long line is no answer
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto r = env.Tandrel({"cleanup"}, repo.path(), cases[i].input);
    EXPECT_EQ(r.out, kMenu + cases[i].after);
    EXPECT_EQ(r.status, 0);
  }
  expectUntouched();
}

TEST_F(Cleanup, EndOfInputAtTheBranchQuestionKeepsTheBranch) {
  auto r = env.Tandrel({"cleanup"}, repo.path(), "3\n");
  EXPECT_EQ(r.out, kMenu + "Delete branch feature/beta? (y/N): ✓ Cleaned up session: beta\n");
  EXPECT_TRUE(HasBranch(repo, "feature/beta"));
}

// The main worktree's uncommitted work stays where it is: never stashed for a removal
// that git refuses anyway.
TEST_F(Cleanup, MainSessionIsRefusedBeforeAnythingIsAskedAndKeepsItsBranchAndWork) {
  repo.Write("README.md", "edited in main\n");
  auto r = env.Tandrel({"cleanup", "main"}, alpha, "y\n");
  EXPECT_EQ(r.out, "✗ Cannot cleanup the main session: " + repo.path() + " is the repository's main worktree\n");
  EXPECT_EQ(testing_support::ReadFile(repo.path() + "/README.md"), "edited in main\n");
  EXPECT_EQ(repo.Git({"stash", "list"}), "");
  EXPECT_TRUE(HasBranch(repo, "main"));
}

TEST_F(Cleanup, NumberLeadsToTheFirstSessionOfThatName) {
  // A session slugged "main" shares its name with the main session, listed first.
  repo.Git({"worktree", "remove", alpha});
  repo.Git({"worktree", "remove", beta});
  std::string second = AddSession(env, repo, "main", "feature/main");
  auto r = env.Tandrel({"cleanup"}, repo.path(), "2\ny\n");
  EXPECT_EQ(r.out.rfind("🗑️  Select session to cleanup:\n\n  1. main (main)\n  2. main (feature/main)\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("Enter number (or q to quit): ✗ Cannot cleanup the main session: " + repo.path() +
                       " is the repository's main worktree\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::exists(second));
  EXPECT_TRUE(HasBranch(repo, "feature/main"));
}

TEST_F(Cleanup, AllRemovesEverySessionButMainAndSwitchesToMain) {
  std::string gamma = AddSession(env, repo, "gamma", "feature/gamma");
  // An argument beside --all plays no part.
  for (const auto& args : {std::vector<std::string>{"cleanup", "--all"}, {"cleanup", "--all", "beta"}}) {
    auto r = env.Tandrel(args, repo.path(), "\ny\n");
    EXPECT_EQ(r.out,
              "⚠️  You are about to remove the following worktrees:\n"
              "\n"
              "  • alpha (feature/alpha)\n"
              "  • beta (feature/beta)\n"
              "  • gamma (feature/gamma)\n"
              "\n"
              "Press Enter to continue or Ctrl+C to cancel...\n"
              "Delete associated branches as well? (y/N): \n"
              "✓ Successfully removed: alpha\n"
              "✓ Successfully removed: beta\n"
              "✓ Successfully removed: gamma\n"
              "\n"
              "✅ All 3 worktrees removed successfully!\n"
              "✓ Switched to main branch\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(alpha) || fs::exists(beta) || fs::exists(gamma));
    EXPECT_EQ(repo.Git({"branch", "--format=%(refname:short)"}), "main");
    alpha = AddSession(env, repo, "alpha", "feature/alpha");
    beta = AddSession(env, repo, "beta", "feature/beta");
    gamma = AddSession(env, repo, "gamma", "feature/gamma");
  }
}

// `cleanup --all | head`: the reader of the output leaves, during the questions or while
// the removal of alpha deletes its unmerged branch. Nothing starts once nobody reads; the
// removal under way is finished and the lines that bring back its stash and its branch go
// to standard error; the run fails.
TEST_F(Cleanup, AllWhoseOutputIsClosedStopsBetweenRemovalsAndTellsWhatItKept) {
  repo.Write("work.txt", "done\n", alpha);
  repo.Commit("alpha's work", alpha);
  repo.Write("draft.txt", "draft\n", alpha);
  std::string tip = repo.Git({"rev-parse", "refs/heads/feature/alpha"});
  // close-output makes the reader of tandrel's output leave and waits until it has; once
  // it has, there is nothing to do (git may run its hook twice for one deletion).
  TempDir sync;
  testing_support::WriteFile(sync / "close-output", R"SH(#!/bin/bash
[ -e "${0%/*}/gone" ] && exit 0
exec 3<>"${0%/*}/close" 4<>"${0%/*}/closed"
echo >&3
read -r -t 20 -u 4 _
)SH",
                             0755);
  // git deletes alpha's branch: the output closes meanwhile.
  testing_support::WriteFile(sync / "hooks/reference-transaction", R"SH(#!/bin/sh
[ "$1" = committed ] || exit 0
grep -q ' 0\{40\} refs/heads/feature/alpha$' || exit 0
exec "$CLOSE_OUTPUT"
)SH",
                             0755);
  repo.Git({"config", "core.hooksPath", sync / "hooks"});
  env.Set("CLOSE_OUTPUT", sync / "close-output");
  const std::string script = R"SH(dir=$1; shift
mkfifo "$dir/close" "$dir/closed" || exit 9
{ printf '\n'; [ "$CLOSE_AT" != question ] || "$CLOSE_OUTPUT"; printf 'y\n'; } |
    { "$@"; echo "$?" >"$dir/status"; } |
    { exec 3<>"$dir/close" 4<>"$dir/closed"; read -r -t 20 -u 3 _; exec <&-; : >"$dir/gone"; echo >&4; })SH";
  auto run = [&](const std::string& closeAt) {
    SCOPED_TRACE(closeAt);
    for (const char* fifo : {"close", "closed", "gone"}) fs::remove(sync / fifo);
    env.Set("CLOSE_AT", closeAt);
    auto r = env.Run({"bash", "-c", script, "bash", sync.path(), testing_support::TandrelBin(), "cleanup", "--all"},
                     repo.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing_support::ReadFile(sync / "status"), "1\n");
    return r.err;
  };

  EXPECT_EQ(run("question"), "");
  expectUntouched();

  std::string told = run("branch");
  std::string stash = repo.Git({"rev-parse", "refs/stash"});
  EXPECT_EQ(told, stashLine("alpha", stash) + branchLine("feature/alpha", tip, "git branch feature/alpha"));
  EXPECT_FALSE(fs::exists(alpha));
  EXPECT_FALSE(HasBranch(repo, "feature/alpha"));
  EXPECT_TRUE(fs::exists(beta));
  EXPECT_TRUE(HasBranch(repo, "feature/beta"));
}

TEST_F(Cleanup, AllConfirmationAnswers) {
  struct Case {
    std::string input, tail;
    bool removed, branchesDeleted;
  };
  const std::string kConfirm = "Press Enter to continue or Ctrl+C to cancel...";
  const std::string kCancelled = "\nCancelled: nothing was removed (only an empty line continues)\n";
  const std::string kRemoved =
      "\n"
      "✓ Successfully removed: alpha\n"
      "✓ Successfully removed: beta\n"
      "\n"
      "✅ All 2 worktrees removed successfully!\n"
      "✓ Switched to main branch\n";
  const std::vector<Case> cases = {
      {"", kConfirm, false, false},  // end of input at the confirmation
      // Only an empty line continues: a typed answer, whatever it says, cancels.
      {"no, stop\n", kConfirm + kCancelled, false, false},
      {"no\ny\n", kConfirm + kCancelled, false, false},
      {"y\ny\n", kConfirm + kCancelled, false, false},
      {"\n", kConfirm + "\nDelete associated branches as well? (y/N): " + kRemoved, true, false},
      {" \t\n", kConfirm + "\nDelete associated branches as well? (y/N): " + kRemoved, true, false},
      {"\nY\n", kConfirm + "\nDelete associated branches as well? (y/N): " + kRemoved, true, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), cases[i].input);
    EXPECT_EQ(r.out,
              "⚠️  You are about to remove the following worktrees:\n"
              "\n"
              "  • alpha (feature/alpha)\n"
              "  • beta (feature/beta)\n"
              "\n" + cases[i].tail);
    EXPECT_EQ(fs::exists(alpha), !cases[i].removed);
    EXPECT_EQ(HasBranch(repo, "feature/alpha"), !cases[i].branchesDeleted);
    if (!fs::exists(alpha)) alpha = AddSession(env, repo, "alpha", "feature/alpha");
    if (!fs::exists(beta)) beta = AddSession(env, repo, "beta", "feature/beta");
  }
}

TEST_F(Cleanup, AllKeepsSessionsOnMainOrMasterButNotOneNamedMaster) {
  repo.Git({"branch", "master"});
  std::string onMaster = AddSession(env, repo, "stable", "master");
  std::string namedMaster = AddSession(env, repo, "master", "feature/master");
  repo.Git({"worktree", "remove", alpha});
  repo.Git({"worktree", "remove", beta});
  auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\nn\n");
  EXPECT_NE(r.out.find("  • master (feature/master)\n\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("stable"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(namedMaster));
  EXPECT_TRUE(fs::exists(onMaster));
}

TEST_F(Cleanup, AllWithNothingToRemove) {
  repo.Git({"worktree", "remove", alpha});
  repo.Git({"worktree", "remove", beta});
  repo.Git({"branch", "master"});
  AddSession(env, repo, "stable", "master");
  auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\ny\n");
  EXPECT_EQ(r.out, "No worktree sessions to cleanup\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Cleanup, AllReportsEachFailureAndTheCount) {
  AddSession(env, repo, "gamma", "feature/gamma");
  repo.Git({"worktree", "lock", "--reason", "in use", beta});
  auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\ny\n");
  // git's own reason follows its exit status.
  EXPECT_NE(r.out.find("✓ Successfully removed: alpha\n"
                       "✗ Failed to remove beta: failed to remove worktree: exit status 128: fatal: cannot remove a "
                       "locked working tree, lock reason: in use\n"),
            std::string::npos)
      << r.out;
  const std::string tail =
      "✓ Successfully removed: gamma\n"
      "\n"
      "Removed 2 out of 3 worktrees\n"
      "✓ Switched to main branch\n";
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;
  EXPECT_TRUE(fs::exists(beta));
  EXPECT_TRUE(HasBranch(repo, "feature/beta"));
  EXPECT_FALSE(HasBranch(repo, "feature/alpha"));
}

// Uncommitted work of every kind (staged, unstaged, both on one file, untracked) goes
// to a stash before the forced removal, in each of the three ways to remove; the
// printed command brings it back in the main worktree once the session is gone.
TEST(CleanupKeepsWork, UncommittedWorkIsStashedAndComesBackInTheMainWorktree) {
  struct Case {
    std::vector<std::string> args;
    std::string input, before, after;
  };
  const std::vector<Case> cases = {
      {{"cleanup", "task"}, "y\n", "Delete branch feature/task? (y/N): ✓ Cleaned up session: task\n", ""},
      {{"cleanup"}, "2\nn\n",
       "🗑️  Select session to cleanup:\n\n  1. main (main)\n  2. task (feature/task)\n\n"
       "Enter number (or q to quit): Delete branch feature/task? (y/N): ✓ Cleaned up session: task\n",
       ""},
      {{"cleanup", "--all"}, "\ny\n",
       "⚠️  You are about to remove the following worktrees:\n\n  • task (feature/task)\n\n"
       "Press Enter to continue or Ctrl+C to cancel...\nDelete associated branches as well? (y/N): \n"
       "✓ Successfully removed: task\n",
       "\n✅ All 1 worktrees removed successfully!\n✓ Switched to main branch\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    TestEnv env;
    Repo repo(env, "shop");
    std::string task = AddSession(env, repo, "task", "feature/task");
    repo.Write("README.md", "edited, not staged\n", task);
    repo.Write("both.txt", "staged\n", task);
    repo.Git({"add", "both.txt"}, task);
    repo.Write("both.txt", "staged, then edited\n", task);
    repo.Write("notes/todo.txt", "untracked\n", task);

    auto r = env.Tandrel(c.args, repo.path(), c.input);
    std::string stash = repo.Git({"rev-parse", "refs/stash"});
    EXPECT_EQ(r.out, c.before + stashLine("task", stash) + c.after);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(task));

    auto restored = env.Run({"bash", "-c", restoreCommand(r.out, "💡 Saved")}, repo.path());
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(testing_support::ReadFile(repo.path() + "/README.md"), "edited, not staged\n");
    EXPECT_EQ(testing_support::ReadFile(repo.path() + "/both.txt"), "staged, then edited\n");
    EXPECT_EQ(testing_support::ReadFile(repo.path() + "/notes/todo.txt"), "untracked\n");
  }
}

// A session whose work cannot be stashed (a merge stopped on a conflict) is not removed,
// not even its branch; the other sessions of a bulk removal still go.
TEST_F(Cleanup, WorkThatCannotBeStashedIsNotRemoved) {
  repo.Write("README.md", "alpha\n", alpha);
  repo.Commit("alpha edits readme", alpha);
  repo.Write("README.md", "main\n");
  repo.Commit("main edits readme");
  EXPECT_NE(env.Run({"git", "merge", "main"}, alpha).status, 0);
  const std::string kRefusal = "failed to save uncommitted changes: exit status 1, output: README.md: needs merge\n\n";

  auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✗ Failed to cleanup session: " + kRefusal);
  r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\ny\n");
  EXPECT_NE(r.out.find("\n✗ Failed to remove alpha: " + kRefusal + "✓ Successfully removed: beta\n\n"
                       "Removed 1 out of 2 worktrees\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(HasBranch(repo, "feature/alpha"));
  EXPECT_NE(testing_support::ReadFile(alpha + "/README.md").find("<<<<<<<"), std::string::npos);
  EXPECT_EQ(repo.Git({"stash", "list"}), "");
}

// A repository nested in the session is no work git can stash: the edits the stash did
// take are told with the refusal, and come back into the session that stayed.
TEST_F(Cleanup, WorkPartlyStashedIsToldWithTheRefusal) {
  repo.Write("README.md", "edited in alpha\n", alpha);
  std::string nested = alpha + "/nested";
  fs::create_directories(nested);
  env.Run({"git", "init", "-q"}, nested);
  repo.Write("nested/own.txt", "own\n", alpha);

  expectRefusedWithTheStashTold("failed to save uncommitted changes: the stash left changes behind", "README.md",
                                "edited in alpha\n");
  EXPECT_EQ(testing_support::ReadFile(nested + "/own.txt"), "own\n");
}

// The removal fails after the work was stashed (the session is locked): the stash is
// told all the same, and the work comes back into the session that stayed.
TEST_F(Cleanup, StashIsToldWhenTheRemovalThenFails) {
  repo.Write("wip.txt", "wip\n", alpha);
  repo.Git({"worktree", "lock", alpha});
  expectRefusedWithTheStashTold(
      "failed to remove worktree: exit status 128: fatal: cannot remove a locked working tree;", "wip.txt", "wip\n");
}

// A session whose folder was deleted by hand holds nothing to save; git forgets it.
TEST_F(Cleanup, SessionWhoseFolderIsGone) {
  fs::remove_all(alpha);
  auto r = env.Tandrel({"cleanup", "alpha"}, repo.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/alpha? (y/N): ✓ Cleaned up session: alpha\n");
  EXPECT_FALSE(HasBranch(repo, "feature/alpha"));
  EXPECT_EQ(repo.Git({"worktree", "list"}).find("alpha"), std::string::npos);
}

// After a bulk removal in a repository on master, "main" names a branch only: a folder
// or file called main keeps its uncommitted edits, and the line tells the real switch.
TEST(CleanupBranchSwitch, NeverTakesMainForAPath) {
  for (const std::string mainPath : {"main/App.java", "main"}) {
    SCOPED_TRACE(mainPath);
    TestEnv env;
    Repo repo(env, "shop");
    repo.Git({"branch", "-m", "main", "master"});
    repo.Write(mainPath, "committed\n");
    repo.Commit("add " + mainPath);
    repo.Write(mainPath, "edited, not committed\n");
    AddSession(env, repo, "one", "feature/one");
    auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\ny\n");
    const std::string kTail = "✅ All 1 worktrees removed successfully!\n✓ Switched to master branch\n";
    EXPECT_EQ(tail(r.out, kTail.size()), kTail) << r.out;
    EXPECT_EQ(testing_support::ReadFile(repo.path() + "/" + mainPath), "edited, not committed\n");
    EXPECT_EQ(repo.Git({"branch", "--show-current"}), "master");
  }
}

TEST(CleanupBranchSwitch, FallsBackToMasterThenGivesUp) {
  struct Case {
    std::string defaultBranch, setting, last;
  };
  const std::vector<Case> cases = {
      {"master", "", "✓ Switched to master branch\n"},
      {"trunk", "", "ℹ Could not switch to main/master branch\n"},
      {"trunk", "trunk", "✓ Switched to trunk branch\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultBranch + " " + c.setting);
    TestEnv env;
    Repo repo(env, "shop");
    repo.Git({"branch", "-m", "main", c.defaultBranch});
    if (!c.setting.empty()) {
      testing_support::WriteFile(env.home() + "/.tandrel/config.yaml", "git:\n  default_branch: " + c.setting + "\n");
    }
    AddSession(env, repo, "one", "feature/one");
    auto r = env.Tandrel({"cleanup", "--all"}, repo.path(), "\ny\n");
    const std::string tail = "✅ All 1 worktrees removed successfully!\n" + c.last;
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(repo.Git({"branch", "--show-current"}), c.defaultBranch);
  }
}

TEST(CleanupOutsideRepository, SaysSo) {
  TestEnv env;
  TempDir plain;
  for (const auto& args : {std::vector<std::string>{"cleanup"}, {"cleanup", "--all"}}) {
    auto r = env.Tandrel(args, plain.path(), "1\ny\n");
    EXPECT_EQ(r.out, "✗ Not in a git repository\n");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace

namespace {

using testing_support::PtyProcess;
using testing_support::TandrelBin;

TEST_F(Cleanup, ColoursOnATerminal) {
  PtyProcess p(env, {TandrelBin(), "cleanup"}, repo.path());
  ASSERT_TRUE(p.WaitFor("(or q to quit): ")) << p.Output();
  p.Write("x\n");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.Output(),
            "\x1b[35;1m🗑️  Select session to cleanup:\x1b[0;22m\r\n"
            "\r\n"
            "\x1b[34m  1. main (main)\r\n\x1b[0m"
            "\x1b[34m  2. alpha (feature/alpha)\r\n\x1b[0m"
            "\x1b[34m  3. beta (feature/beta)\r\n\x1b[0m"
            "\r\n"
            "Enter number (or q to quit): x\r\n"
            "\x1b[31m✗ Invalid selection\x1b[0m\r\n");
  expectUntouched();
}

}  // namespace

namespace {

TEST(CleanupWithoutSessions, SaysSoBeforeLookingAtTheFlag) {
  TestEnv env;
  Repo repo(env, "shop");
  repo.Git({"checkout", "-q", "--detach"});
  for (const auto& args : {std::vector<std::string>{"cleanup"}, {"cleanup", "--all"}, {"cleanup", "x"}}) {
    auto r = env.Tandrel(args, repo.path(), "\ny\n");
    EXPECT_EQ(r.out, "No active sessions to cleanup\n");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
