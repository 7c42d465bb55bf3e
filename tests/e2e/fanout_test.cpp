// The fanout command against real git: the plan and its safety checks, the confirmation,
// sequential rebases that stop at the first conflict.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/worktrees.h"

namespace {

using testing_support::Repo;
using testing_support::TestEnv;

// A repository at <tmp>/proj and linked worktrees under <tmp>/wt, one per branch.
struct FanoutFixture : testing_support::RepoSetup {
  // The base class is built before this member, so repo.path() is ready: <tmp>/proj gives <tmp>.
  std::string tmp = std::filesystem::path(repo.path()).parent_path().string();

  // Adds a worktree on a new branch at main's HEAD and returns its folder.
  std::string Add(const std::string& branch) {
    // The branch name doubles as the folder name, so a test can tell the path of a target from its
    // branch.
    std::string path = tmp + "/wt/" + branch;
    // When Add is called decides what a target lacks: a worktree added before AdvanceMain falls
    // behind by that commit, one added after it starts level with main.
    repo.Git({"worktree", "add", "-q", "-b", branch, path});
    return path;
  }
  std::string Head(const std::string& dir) const { return repo.Git({"rev-parse", "HEAD"}, dir); }
  std::string Head() const { return Head(repo.path()); }
  bool RebaseInProgress(const std::string& dir) const { return testing_support::RebaseInProgress(repo, dir); }
  // Commits a change on main, so every worktree made before falls behind.
  void AdvanceMain(const std::string& file, const std::string& content = "main\n") {
    // Write replaces the whole file, so naming a file that a target has also changed, such as
    // README.md, sets up a conflict.
    repo.Write(file, content);
    repo.Commit("main: " + file);
  }
  // The target branches in git's list order (everything but `current`'s worktree).
  std::vector<std::string> Targets(const std::string& current = "main") const {
    std::vector<std::string> branches;
    for (const auto& wt : testing_support::ListWorktrees(repo)) {
      // A detached worktree has no branch and is passed over. The main branch isn't filtered out:
      // seen from a session it is still among the results, and a test has to expect its "Skipped"
      // line.
      if (!wt.branch.empty() && wt.branch != current) branches.push_back(wt.branch);
    }
    return branches;
  }
  // The plan's lines for each target, in git's list order.
  std::string Plan(const std::map<std::string, std::string>& lines, const std::string& current = "main") const {
    std::string out;
    // Git's order need not be the order the worktrees were added in, so tests give the lines by
    // branch and this puts them in sequence. A target without a line makes at() throw and fails
    // the test; a line for a branch that is no target is silently ignored.
    for (const std::string& b : Targets(current)) out += lines.at(b);
    return out;
  }
};

// A function despite its name. The count takes in targets that are up to date or unsafe, but not a
// skipped main branch.
const std::string kHead(const std::string& branch, int targets) {
  return "Fanout Plan\nSource: " + branch + " (current branch)\nTargets: " + std::to_string(targets) +
         " worktree(s)\n\n";
}

// The count here is of the targets that will really be rebased, so it can be lower than the one in
// the heading: 3 targets with one up to date give 2. No line break follows the question.
const std::string kConfirm(int safe, const std::string& branch) {
  return "Ready to Fanout\nThis will rebase " + std::to_string(safe) + " worktree(s) onto " + branch +
         "\nWorktrees will be preserved after successful fanout\n\nContinue? (yes/no): ";
}

// Commits the target lacks and its own are counted apart: only a target that lacks some
// is rebased, and one with pushed commits of its own is told they will be rewritten.
TEST(Fanout, RebasesEveryTargetOntoTheCurrentBranch) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  std::string b = f.Add("beta");
  // beta has two commits of its own and lacks two of main.
  f.repo.Write("beta1.txt", "1\n", b);
  f.repo.Commit("beta 1", b);
  f.repo.Write("beta2.txt", "2\n", b);
  f.repo.Commit("beta 2", b);
  // Alpha and beta exist by now and gamma doesn't. So alpha lacks 2 commits and has 0 of its own,
  // beta lacks 2 and has 2, and gamma will lack 0 and have 1.
  f.AdvanceMain("one.txt");
  f.AdvanceMain("two.txt");
  // gamma has a commit of its own and lacks none: nothing to rebase.
  std::string g = f.Add("gamma");
  f.repo.Write("gamma.txt", "g\n", g);
  f.repo.Commit("gamma", g);
  std::string gammaBefore = f.Head(g);
  // Both alpha and beta track a branch; only beta has commits of its own to rewrite.
  for (const std::string branch : {"alpha", "beta"}) {
    // A remote named "." is this same repository, so the local main becomes the upstream and no
    // second repository is needed.
    f.repo.Git({"config", "branch." + branch + ".remote", "."});
    f.repo.Git({"config", "branch." + branch + ".merge", "refs/heads/main"});
  }
  // Follows the same order as the plan. Gamma is left out, as an up-to-date target must not show
  // up in the progress at all.
  std::string progress;
  for (const std::string& t : f.Targets()) {
    if (t != "gamma") progress += "Rebasing " + t + " onto main...\n  ✓ Success\n";
  }

  // The answer also shows what is tolerated: blanks in front, capitals and further words still
  // count as a yes.
  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "  YES please\n");

  EXPECT_EQ(r.out, kHead("main", 3) +
                       f.Plan({{"alpha", "  ○ alpha (" + a + ")\n     Behind by 2 commit(s)\n"},
                               {"beta", "  ○ beta (" + b +
                                            ")\n     Behind by 2 commit(s), 2 of its own\n"
                                            "     ⚠ Has an upstream: its pushed commits will be rewritten (push "
                                            "with --force-with-lease)\n"},
                               {"gamma", "  ○ gamma (" + g + ")\n     Up to date\n"}}) +
                       "\n" + kConfirm(2, "main") +
                       "Fanout Progress\n"
                       "\n" +
                       progress +
                       "\n"
                       "Fanout Complete\n"
                       "✓ Successfully fanned out to 2 worktree(s)\n"
                       "All worktrees are now synchronized with main\n");
  // Alpha had no commits to replay, so it must land on main's very commit, not just on the same
  // content.
  EXPECT_EQ(f.Head(a), f.Head());
  // Both directions are counted: beta keeps its 2 commits and no longer lacks any of main's. The
  // file check after them shows that its folder was updated as well as its branch.
  EXPECT_EQ(f.repo.Git({"rev-list", "--count", "main..beta"}), "2");
  EXPECT_EQ(f.repo.Git({"rev-list", "--count", "beta..main"}), "0");
  EXPECT_TRUE(std::filesystem::exists(b + "/two.txt"));
  EXPECT_EQ(f.Head(g), gammaBefore);
}

// Every target already has all of the source's commits: nothing is asked or rebased.
TEST(Fanout, NothingToRebaseWhenEveryTargetIsUpToDate) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  f.repo.Write("alpha.txt", "a\n", a);
  f.repo.Commit("alpha", a);
  std::string before = f.Head(a);

  // A "yes" is waiting in the input, so a rebase wouldn't be held back for want of an answer. The
  // expected text goes from the plan straight to the closing line, with no question.
  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  EXPECT_EQ(r.out, kHead("main", 1) + "  ○ alpha (" + a + ")\n     Up to date\n\n" +
                       "✓ Every worktree is already up to date with main\n");
  EXPECT_EQ(f.Head(a), before);
}

// One unsafe target is enough: clean and ahead could both be rebased, but they must stay where
// they are because dirty can't be.
TEST(Fanout, UnsafeTargetsBlockTheWholeFanout) {
  FanoutFixture f;
  std::string clean = f.Add("clean");
  std::string dirty = f.Add("dirty");
  std::string ahead = f.Add("ahead");
  f.AdvanceMain("main.txt");
  // The file is never added to git, so this also fixes that an untracked file counts as an
  // uncommitted change.
  f.repo.Write("wip.txt", "not committed\n", dirty);
  // ahead: three commits of its own, which block nothing.
  for (const char* n : {"a1", "a2", "a3"}) {
    f.repo.Write(std::string(n) + ".txt", "x\n", ahead);
    f.repo.Commit(n, ahead);
  }
  // Three commit ids joined into one string. They are equally long, so a single comparison after
  // the run fails if any one of them has moved.
  std::string before = f.Head(clean) + f.Head(dirty) + f.Head(ahead);

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  EXPECT_EQ(r.out, kHead("main", 3) +
                       f.Plan({{"clean", "  ○ clean (" + clean + ")\n     Behind by 1 commit(s)\n"},
                               {"dirty", "  ● dirty (" + dirty + ")\n     ⚠ Has uncommitted changes - cannot fanout\n"},
                               {"ahead", "  ○ ahead (" + ahead + ")\n     Behind by 1 commit(s), 3 of its own\n"}}) +
                       "\n"
                       "✗ Cannot fanout: 1 worktree(s) failed safety checks\n"
                       "Please fix the issues above before running fanout\n");
  EXPECT_EQ(f.Head(clean) + f.Head(dirty) + f.Head(ahead), before);
  // The file must still be there and still untracked, neither stashed nor committed along the way.
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, dirty), "?? wip.txt");
}

TEST(Fanout, ConflictInTheSecondOfThreeStopsThere) {
  FanoutFixture f;
  std::map<std::string, std::string> paths;
  // Paths are kept by branch because the roles below are given out by git's list order, which
  // isn't known when the worktrees are added.
  for (const char* b : {"one", "two", "three"}) paths[b] = f.Add(b);
  std::vector<std::string> targets = f.Targets();
  // An ASSERT, as the next lines index the list and must not run if it is shorter. The three names
  // are references into targets, which therefore has to stay unchanged.
  ASSERT_EQ(targets.size(), 3u);
  const std::string& first = targets[0];
  const std::string& second = targets[1];
  const std::string& third = targets[2];
  // The second edits README's line, then main does too: one ahead and one behind.
  f.repo.Write("README.md", "second's line\n", paths[second]);
  f.repo.Commit("second edit", paths[second]);
  // Both sides now differ from their common commit in the same file, so replaying the second's
  // commit conflicts. The first and third have no commits of their own and can't conflict.
  f.AdvanceMain("README.md", "main's line\n");
  std::string secondBefore = f.Head(paths[second]);
  std::string thirdBefore = f.Head(paths[third]);

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  EXPECT_EQ(r.out, kHead("main", 3) +
                       "  ○ " + first + " (" + paths[first] + ")\n     Behind by 1 commit(s)\n"
                       "  ○ " + second + " (" + paths[second] + ")\n     Behind by 1 commit(s), 1 of its own\n"
                       "  ○ " + third + " (" + paths[third] + ")\n     Behind by 1 commit(s)\n"
                       "\n" +
                       kConfirm(3, "main") +
                       "Fanout Progress\n"
                       "\n"
                       "Rebasing " + first + " onto main...\n"
                       "  ✓ Success\n"
                       "Rebasing " + second + " onto main...\n"
                       "  ✗ Conflict detected, auto-aborted\n"
                       "✗ Fanout stopped at " + second + " due to conflict\n"
                       "Please resolve conflicts manually before continuing\n");
  // The first target was done before the stop and keeps its result; nothing rolls it back.
  EXPECT_EQ(f.Head(paths[first]), f.Head());
  EXPECT_EQ(f.Head(paths[second]), secondBefore);
  // These checks together show a full abort: no rebase under way, no changed files, the branch
  // checked out again (a rebase works on a detached HEAD) and its own line back in README.
  EXPECT_FALSE(f.RebaseInProgress(paths[second]));
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, paths[second]), "");
  EXPECT_EQ(f.repo.Git({"branch", "--show-current"}, paths[second]), second);
  EXPECT_EQ(testing_support::ReadFile(paths[second] + "/README.md"), "second's line\n");
  // The third lacks a commit and would have rebased without trouble, so an unchanged commit means
  // it was never tried.
  EXPECT_EQ(f.Head(paths[third]), thirdBefore);
}

TEST(Fanout, AnythingButYesCancels) {
  FanoutFixture f;
  std::string a = f.Add("alpha");
  f.AdvanceMain("main.txt");
  std::string before = f.Head(a);
  const std::string plan = kHead("main", 1) + "  ○ alpha (" + a + ")\n     Behind by 1 commit(s)\n\n" +
                           kConfirm(1, "main");
  // Covers near misses as well as refusals: "y" is too short, "yes!" and "yess" only begin with
  // yes, and "" ends the input without a line. One fixture serves all of them because a cancelled
  // run changes nothing; had one rebased alpha, the next plan would no longer say "Behind by 1".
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
  // Linked worktrees use the hooks of the main repository, so this one file stops the rebase in
  // either target. It has to be executable, or git would pass over it.
  testing_support::WriteFile(f.repo.path() + "/.git/hooks/pre-rebase", "#!/bin/sh\nexit 1\n", 0755);
  std::string before = f.Head(a) + f.Head(b);

  auto r = f.env.Tandrel({"fanout"}, f.repo.path(), "yes\n");

  // Just the first target in git's order appears under the progress. The failure isn't reported as
  // a conflict, and the second target isn't tried.
  EXPECT_EQ(r.out, kHead("main", 2) +
                       f.Plan({{"alpha", "  ○ alpha (" + a + ")\n     Behind by 1 commit(s)\n"},
                               {"beta", "  ○ beta (" + b + ")\n     Behind by 1 commit(s)\n"}}) +
                       "\n" + kConfirm(2, "main") +
                       "Fanout Progress\n"
                       "\n"
                       "Rebasing " + f.Targets()[0] + " onto main...\n"
                       "  ✗ Failed: rebase failed: exit status 128, output: fatal: The pre-rebase hook refused to rebase.\n"
                       "\n"
                       "✗ Fanout stopped at " + f.Targets()[0] + "\n");
  EXPECT_EQ(f.Head(a) + f.Head(b), before);
}

// Builds a bare environment and repository instead of FanoutFixture, as no linked worktree is
// needed.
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
  // Added by hand because Add always makes a branch. The command is run from this folder, so its
  // own HEAD is the detached one.
  f.repo.Git({"worktree", "add", "-q", "--detach", detached});
  f.AdvanceMain("main.txt");
  // Main has moved past alpha, so alpha is a target that could have been rebased. Unchanged
  // commits therefore show that the command stopped early.
  std::string before = f.Head(a) + f.Head();

  auto r = f.env.Tandrel({"fanout"}, detached, "yes\n");

  EXPECT_EQ(r.out, "✗ Failed to get current branch: not on a branch (detached HEAD)\n");
  EXPECT_EQ(f.Head(a) + f.Head(), before);
}

// From a subfolder of a session: its own worktree is no target, and the main branch is
// listed but never rebased, whatever it is called.
TEST(Fanout, FromASessionTheMainBranchIsSkipped) {
  for (const std::string mainBranch : {"main", "trunk"}) {
    SCOPED_TRACE(mainBranch);
    FanoutFixture f;
    if (mainBranch != "main") {
      // Renamed before any worktree is added. The setting then tells the command which branch is
      // the main one, since "trunk" can't be recognised by its usual name.
      f.repo.Git({"branch", "-m", "main", mainBranch});
      testing_support::WriteFile(f.env.home() + "/.tandrel/config.yaml",
                                 "git:\n  default_branch: " + mainBranch + "\n");
    }
    std::string s = f.Add("session");
    std::string other = f.Add("other");
    f.repo.Write("s.txt", "x\n", s);
    // Puts the session one commit ahead, so other and the main branch both lack 1 commit. The main
    // branch is thus skipped for what it is, not for being up to date.
    f.repo.Commit("session work", s);
    std::filesystem::create_directories(s + "/sub");
    std::string mainBefore = f.Head();
    std::string plan;
    // Leaves out the session itself and yields other and the main branch, in git's order. Whatever
    // isn't other gets the "Skipped" line.
    for (const std::string& t : f.Targets("session")) {
      plan += t == "other" ? "  ○ other (" + other + ")\n     Behind by 1 commit(s)\n"
                           : "  – " + t + " (" + f.repo.path() + ")\n     Skipped: the main branch\n";
    }

    auto r = f.env.Tandrel({"fanout"}, s + "/sub", "yes\n");

    // The heading says 1 target although the plan has two entries: the skipped main branch is
    // listed but not counted.
    EXPECT_EQ(r.out, kHead("session", 1) + plan + "\n" + kConfirm(1, "session") +
                         "Fanout Progress\n\nRebasing other onto session...\n  ✓ Success\n\n"
                         "Fanout Complete\n✓ Successfully fanned out to 1 worktree(s)\n"
                         "All worktrees are now synchronized with session\n");
    EXPECT_EQ(f.Head(), mainBefore);
    // Other had no commits of its own, so it ends on the session's commit exactly.
    EXPECT_EQ(f.Head(other), f.Head(s));

    // With the main branch the only other one, there is nothing to fan out to.
    f.repo.Git({"worktree", "remove", other});
    r = f.env.Tandrel({"fanout"}, s, "yes\n");
    EXPECT_EQ(r.out, "No other worktrees found to fanout to\n");
    EXPECT_EQ(f.Head(), mainBefore);
  }
}

TEST(Fanout, PlanLinesCarryTheirColoursOnATerminal) {
  FanoutFixture f;
  std::string clean = f.Add("clean");
  std::string dirty = f.Add("dirty");
  std::string ahead = f.Add("ahead");
  f.AdvanceMain("main.txt");
  // One unsafe target makes the run end at the safety checks, so the terminal run needs no answer
  // to a question.
  f.repo.Write("wip.txt", "x\n", dirty);
  f.repo.Write("a1.txt", "x\n", ahead);
  f.repo.Commit("a1", ahead);
  f.repo.Write("a2.txt", "x\n", ahead);
  f.repo.Commit("a2", ahead);

  testing_support::PtyProcess p(f.env, {testing_support::TandrelBin(), "fanout"}, f.repo.path(), 24, 300);
  EXPECT_EQ(p.Wait(), 0);

  // On a terminal "\n" arrives as "\r\n"; a format's own line break sits before the reset.
  const std::string e = "\x1b[";
  // Codes: 35;1 is bold magenta for the title, 34 blue for notes, 32 green for a target that
  // passes, 33;1 bold yellow for one that doesn't, 31 red for the error. The indented detail lines
  // carry no colour. In the title and the last line the reset comes before the line break; in the
  // other coloured lines it comes after, so the two can't be swapped freely.
  std::string expected =
      e + "35;1mFanout Plan" + e + "0;22m\r\n" +                 //
      e + "34mSource: main (current branch)\r\n" + e + "0m" +    //
      e + "34mTargets: 3 worktree(s)\r\n" + e + "0m" + "\r\n" +  //
      f.Plan({{"clean", e + "32m  ○ clean (" + clean + ")\r\n" + e + "0m" + "     Behind by 1 commit(s)\r\n"},
              {"dirty", e + "33;1m  ● dirty (" + dirty + ")\r\n" + e + "0m" +
                            "     ⚠ Has uncommitted changes - cannot fanout\r\n"},
              {"ahead", e + "32m  ○ ahead (" + ahead + ")\r\n" + e + "0m" +
                            "     Behind by 1 commit(s), 2 of its own\r\n"}}) +
      "\r\n" +  //
      e + "31m✗ Cannot fanout: 1 worktree(s) failed safety checks\r\n" + e + "0m" +  //
      e + "34mPlease fix the issues above before running fanout" + e + "0m\r\n";
  EXPECT_EQ(p.Output(), expected);
}

}  // namespace
