// The fanout command against real git: the plan and its safety checks, the confirmation,
// sequential rebases that stop at the first conflict.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"
#include "support/pty.h"

namespace {

using testing_support::Repo;
using testing_support::TestEnv;

// A repository at <tmp>/proj and linked worktrees under <tmp>/wt, one per branch.
struct FanoutFixture {
  TestEnv env;
  Repo repo{env};
  std::string tmp = std::filesystem::path(repo.path()).parent_path().string();

  // Adds a worktree on a new branch at main's HEAD and returns its folder.
  std::string Add(const std::string& branch) {
    std::string path = tmp + "/wt/" + branch;
    repo.Git({"worktree", "add", "-q", "-b", branch, path});
    return path;
  }
  std::string Head(const std::string& dir) const { return repo.Git({"rev-parse", "HEAD"}, dir); }
  std::string Head() const { return Head(repo.path()); }
  bool RebaseInProgress(const std::string& dir) const {
    std::string gitDir = repo.Git({"rev-parse", "--absolute-git-dir"}, dir);
    return std::filesystem::exists(gitDir + "/rebase-merge") || std::filesystem::exists(gitDir + "/rebase-apply");
  }
  // Commits a change on main, so every worktree made before falls behind.
  void AdvanceMain(const std::string& file, const std::string& content = "main\n") {
    repo.Write(file, content);
    repo.Commit("main: " + file);
  }
  // The branches in git's own list order, main first.
  std::vector<std::string> Order() const {
    std::vector<std::string> branches;
    std::string list = repo.Git({"worktree", "list", "--porcelain"});
    size_t pos = 0;
    while ((pos = list.find("branch refs/heads/", pos)) != std::string::npos) {
      pos += 18;
      branches.push_back(list.substr(pos, list.find('\n', pos) - pos));
    }
    return branches;
  }
};

const std::string kHead(const std::string& branch, int targets) {
  return "Fanout Plan\nSource: " + branch + " (current branch)\nTargets: " + std::to_string(targets) +
         " worktree(s)\n\n";
}

const std::string kConfirm(int safe, const std::string& branch) {
  return "Ready to Fanout\nThis will rebase " + std::to_string(safe) + " worktree(s) onto " + branch +
         "\nWorktrees will be preserved after successful fanout\n\nContinue? (yes/no): ";
}

TEST(Fanout, RebasesEveryTargetOntoTheCurrentBranch) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  std::string b = f.Add("beta");
  // beta has two commits of its own and lacks two of main: net zero, so up to date and safe.
  f.repo.Write("beta1.txt", "1\n", b);
  f.repo.Commit("beta 1", b);
  f.repo.Write("beta2.txt", "2\n", b);
  f.repo.Commit("beta 2", b);
  f.AdvanceMain("one.txt");
  f.AdvanceMain("two.txt");
  std::vector<std::string> order = f.Order();
  ASSERT_EQ(order, (std::vector<std::string>{"main", "alpha", "beta"}));

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "  YES please\n");

  EXPECT_EQ(r.out, kHead("main", 2) +
                       "  ○ alpha (" + a + ")\n"
                       "     Behind by 2 commit(s)\n"
                       "  ○ beta (" + b + ")\n"
                       "     Up to date\n"
                       "\n" +
                       kConfirm(2, "main") +
                       "Fanout Progress\n"
                       "\n"
                       "Rebasing alpha onto main...\n"
                       "  ✓ Success\n"
                       "Rebasing beta onto main...\n"
                       "  ✓ Success\n"
                       "\n"
                       "Fanout Complete\n"
                       "✓ Successfully fanned out to 2 worktree(s)\n"
                       "All worktrees are now synchronized with main\n");
  EXPECT_EQ(f.Head(a), f.Head());
  EXPECT_EQ(f.repo.Git({"rev-list", "--count", "main..beta"}), "2");
  EXPECT_EQ(f.repo.Git({"rev-list", "--count", "beta..main"}), "0");
  EXPECT_TRUE(std::filesystem::exists(b + "/two.txt"));
}

TEST(Fanout, UnsafeTargetsBlockTheWholeFanout) {
  FanoutFixture f;
  std::string clean = f.Add("clean");
  std::string dirty = f.Add("dirty");
  std::string ahead = f.Add("ahead");
  f.AdvanceMain("main.txt");
  f.repo.Write("wip.txt", "not committed\n", dirty);
  // ahead: three commits of its own, one of main missing, so ahead by 2.
  for (const char* n : {"a1", "a2", "a3"}) {
    f.repo.Write(std::string(n) + ".txt", "x\n", ahead);
    f.repo.Commit(n, ahead);
  }
  ASSERT_EQ(f.Order(), (std::vector<std::string>{"main", "clean", "dirty", "ahead"}));
  std::string before = f.Head(clean) + f.Head(dirty) + f.Head(ahead);

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  EXPECT_EQ(r.out, kHead("main", 3) +
                       "  ○ clean (" + clean + ")\n"
                       "     Behind by 1 commit(s)\n"
                       "  ● dirty (" + dirty + ")\n"
                       "     ⚠ Has uncommitted changes - cannot fanout\n"
                       "  ↑ ahead (" + ahead + ")\n"
                       "     ⚠ Ahead of main by 2 commit(s) - cannot fanout\n"
                       "\n"
                       "✗ Cannot fanout: 2 worktree(s) failed safety checks\n"
                       "Please fix the issues above before running fanout\n");
  EXPECT_EQ(f.Head(clean) + f.Head(dirty) + f.Head(ahead), before);
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, dirty), "?? wip.txt");
}

TEST(Fanout, ConflictInTheSecondOfThreeStopsThere) {
  FanoutFixture f;
  std::string first = f.Add("first");
  std::string second = f.Add("second");
  std::string third = f.Add("third");
  ASSERT_EQ(f.Order(), (std::vector<std::string>{"main", "first", "second", "third"}));
  // second edits README's line, then main does too: second is one ahead and one behind.
  f.repo.Write("README.md", "second's line\n", second);
  f.repo.Commit("second edit", second);
  f.AdvanceMain("README.md", "main's line\n");
  std::string secondBefore = f.Head(second);
  std::string thirdBefore = f.Head(third);

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  EXPECT_EQ(r.out, kHead("main", 3) +
                       "  ○ first (" + first + ")\n"
                       "     Behind by 1 commit(s)\n"
                       "  ○ second (" + second + ")\n"
                       "     Up to date\n"
                       "  ○ third (" + third + ")\n"
                       "     Behind by 1 commit(s)\n"
                       "\n" +
                       kConfirm(3, "main") +
                       "Fanout Progress\n"
                       "\n"
                       "Rebasing first onto main...\n"
                       "  ✓ Success\n"
                       "Rebasing second onto main...\n"
                       "  ✗ Conflict detected, auto-aborted\n"
                       "✗ Fanout stopped at second due to conflict\n"
                       "Please resolve conflicts manually before continuing\n");
  EXPECT_EQ(f.Head(first), f.Head());
  EXPECT_EQ(f.Head(second), secondBefore);
  EXPECT_FALSE(f.RebaseInProgress(second));
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, second), "");
  EXPECT_EQ(f.repo.Git({"branch", "--show-current"}, second), "second");
  EXPECT_EQ(testing_support::ReadFile(second + "/README.md"), "second's line\n");
  EXPECT_EQ(f.Head(third), thirdBefore);
}

TEST(Fanout, AnythingButYesCancels) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  f.AdvanceMain("main.txt");
  std::string before = f.Head(a);
  const std::string plan = kHead("main", 1) + "  ○ alpha (" + a + ")\n     Behind by 1 commit(s)\n\n" +
                           kConfirm(1, "main");
  for (const std::string input : {"y\n", "no\n", "\n", "", "yes!\n", "yess\n"}) {
    SCOPED_TRACE(input);
    auto r = f.env.Tandrel({"fanout"}, f.repo.path(), input);
    EXPECT_EQ(r.out, plan + "Fanout cancelled\n");
  }
  EXPECT_EQ(f.Head(a), before);
}

TEST(Fanout, FailureThatIsNoConflictStopsWithGitsOutput) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  std::string b = f.Add("beta");
  f.AdvanceMain("main.txt");
  testing_support::WriteFile(f.repo.path() + "/.git/hooks/pre-rebase", "#!/bin/sh\nexit 1\n", 0755);
  std::string before = f.Head(a) + f.Head(b);

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  EXPECT_EQ(r.out, kHead("main", 2) +
                       "  ○ alpha (" + a + ")\n     Behind by 1 commit(s)\n"
                       "  ○ beta (" + b + ")\n     Behind by 1 commit(s)\n"
                       "\n" +
                       kConfirm(2, "main") +
                       "Fanout Progress\n"
                       "\n"
                       "Rebasing alpha onto main...\n"
                       "  ✗ Failed: rebase failed: exit status 1, output: The pre-rebase hook refused to rebase.\n"
                       "\n"
                       "✗ Fanout stopped at alpha\n");
  EXPECT_EQ(f.Head(a) + f.Head(b), before);
}

TEST(Fanout, NothingToFanoutTo) {
  TestEnv env;
  Repo alone(env);
  auto r = env.Tandrel({"fanout"}, alone.path(), "yes\n");
  EXPECT_EQ(r.out, "No other worktrees found to fanout to\n");
}

TEST(Fanout, DetachedHeadHasNoBranchToFanOut) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  std::string detached = f.tmp + "/wt/detached";
  f.repo.Git({"worktree", "add", "-q", "--detach", detached});
  f.AdvanceMain("main.txt");
  std::string before = f.Head(a) + f.Head();

  auto r = f.env.Tandrel({"fanout"}, detached, "yes\n");

  EXPECT_EQ(r.out, "✗ Failed to get current branch: not on a branch (detached HEAD)\n");
  EXPECT_EQ(f.Head(a) + f.Head(), before);
}

TEST(Fanout, FromASubfolderTheOwnWorktreeIsNoTargetAndMainIs) {
  FanoutFixture f;
  std::string s = f.Add("session");
  f.repo.Write("s.txt", "x\n", s);
  f.repo.Commit("session work", s);
  std::filesystem::create_directories(s + "/sub");

  auto r = f.env.Tandrel({"fanout"}, s + "/sub", "yes\n");

  EXPECT_EQ(r.out, kHead("session", 1) +
                       "  ○ main (" + f.repo.path() + ")\n"
                       "     Behind by 1 commit(s)\n"
                       "\n" +
                       kConfirm(1, "session") +
                       "Fanout Progress\n\nRebasing main onto session...\n  ✓ Success\n\n"
                       "Fanout Complete\n✓ Successfully fanned out to 1 worktree(s)\n"
                       "All worktrees are now synchronized with session\n");
  EXPECT_EQ(f.Head(), f.Head(s));
}

TEST(Fanout, PlanLinesCarryTheirColoursOnATerminal) {
  FanoutFixture f;
  std::string clean = f.Add("clean");
  std::string dirty = f.Add("dirty");
  std::string ahead = f.Add("ahead");
  f.AdvanceMain("main.txt");
  f.repo.Write("wip.txt", "x\n", dirty);
  f.repo.Write("a1.txt", "x\n", ahead);
  f.repo.Commit("a1", ahead);
  f.repo.Write("a2.txt", "x\n", ahead);
  f.repo.Commit("a2", ahead);
  ASSERT_EQ(f.Order(), (std::vector<std::string>{"main", "clean", "dirty", "ahead"}));

  testing_support::PtyProcess p(f.env, {testing_support::TandrelBin(), "fanout"}, f.repo.path(), 24, 300);
  EXPECT_EQ(p.Wait(), 0);

  const std::string e = "\x1b[";
  std::string expected = e + "35;1mFanout Plan" + e + "0;22m\r\n" +                       //
                         e + "34mSource: main (current branch)\r\n" + e + "0m" +          //
                         e + "34mTargets: 3 worktree(s)\r\n" + e + "0m" + "\r\n" +        //
                         e + "32m  ○ clean (" + clean + ")\r\n" + e + "0m" +              //
                         "     Behind by 1 commit(s)\r\n" +                               //
                         e + "33;1m  ● dirty (" + dirty + ")\r\n" + e + "0m" +            //
                         "     ⚠ Has uncommitted changes - cannot fanout\r\n" +           //
                         e + "31;1m  ↑ ahead (" + ahead + ")\r\n" + e + "0m" +            //
                         "     ⚠ Ahead of main by 1 commit(s) - cannot fanout\r\n" +      //
                         "\r\n" +                                                          //
                         e + "31m✗ Cannot fanout: 2 worktree(s) failed safety checks\r\n" + e + "0m" +
                         e + "34mPlease fix the issues above before running fanout" + e + "0m\r\n";
  EXPECT_EQ(p.Output(), expected);
}

}  // namespace
