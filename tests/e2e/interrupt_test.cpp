// Interrupts in the middle of a command, sent while git stands at a chosen step: ctrl-c
// typed at the terminal, a request to end, a hang-up. What the command made is taken
// back, a rebase it started ends its step and is aborted when it stopped halfway, and the
// exit status still says the program was killed by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/sessions.h"
#include "support/stop_point.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyProcess;
using testing_support::Repo;
using testing_support::StopPoint;
using testing_support::TandrelBin;
using testing_support::TempDir;
using testing_support::TestEnv;

struct Interrupt {
  const char* name;
  int signal;
  // ctrl-c at the terminal, or a hang-up sent to the terminal's foreground group, reaches
  // git too; a signal sent to the program alone lets git run to its end.
  bool wholeGroup;
  bool typed;  // typed at the terminal rather than sent
};

const Interrupt kInterrupts[] = {{"CtrlC", SIGINT, true, true},
                                 {"Term", SIGTERM, false, false},
                                 {"Hangup", SIGHUP, false, false},
                                 {"HangupToGroup", SIGHUP, true, false}};

std::string interruptName(const testing::TestParamInfo<Interrupt>& info) { return info.param.name; }

// Interrupts a program whose git waits at `stop`, and lets git go on where it still lives.
void interrupt(PtyProcess& p, StopPoint& stop, const Interrupt& how) {
  if (how.typed) {
    p.Write("\x03");
    return;
  }
  if (how.wholeGroup) {
    // The program leads the terminal's session, so its group is its own id.
    ::kill(-p.Pid(), how.signal);
    return;
  }
  ::kill(p.Pid(), how.signal);
  stop.Release();
}

// The same for a git that runs out of the terminal's reach (a rebase and its abort): once
// the program has the interrupt, git goes on and ends its step.
void interruptAndLetGitEnd(PtyProcess& p, StopPoint& stop, const Interrupt& how) {
  interrupt(p, stop, how);
  // The terminal shows ctrl-c once it has sent the signal; a signal sent by kill() is
  // pending before kill() returns, and taken before the program sees git end.
  if (how.typed) {
    ASSERT_TRUE(p.WaitFor("^C")) << p.Output();
  }
  stop.Release();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class InterruptedCreate : public testing::TestWithParam<Interrupt> {};

// Between making the branch and adding its worktree.
TEST_P(InterruptedCreate, TakesBackWhatItMade) {
  const Interrupt& how = GetParam();
  TestEnv env;
  Repo repo(env, "shop");
  TempDir bin;
  StopPoint stop;
  testing_support::StopGitAt(env, "worktree add", stop, bin);

  PtyProcess p(env, {TandrelBin(), "create"}, repo.path());
  ASSERT_TRUE(p.WaitFor("What are you working on? "));
  p.Write("Add login\n");
  ASSERT_TRUE(stop.WaitReached());
  ASSERT_TRUE(testing_support::HasBranch(repo, "feature/add-login"));
  interrupt(p, stop, how);

  EXPECT_EQ(p.Wait(), 128 + how.signal);
  EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
  EXPECT_FALSE(contains(p.Output(), "cd ")) << p.Output();
  EXPECT_FALSE(testing_support::HasBranch(repo, "feature/add-login"));
  EXPECT_FALSE(fs::exists(testing_support::StorePath(env, "shop", "add-login")));
  EXPECT_EQ(testing_support::ListWorktrees(repo).size(), 1u);

  // Nothing is in the way of trying again.
  auto again = env.Tandrel({}, repo.path(), "Add login\n");
  EXPECT_TRUE(contains(again.out, "✓ Created session: add-login\n")) << again.out;
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedCreate, testing::ValuesIn(kInterrupts), interruptName);

// A repository "shop" whose bare origin has the branch topic and the pull request #7 on
// it, fetched; gh is a stand-in that tells of #7.
struct RemoteShop {
  TestEnv env;
  Repo repo{env, "shop"};
  TempDir side;

  RemoteShop() {
    std::string origin = side / "origin.git";
    env.Git(side.path(), {"init", "-q", "--bare", origin});
    repo.Git({"remote", "add", "origin", origin});
    repo.Git({"push", "-q", "origin", "main:refs/heads/topic", "main:refs/pull/7/head"});
    testing_support::WriteFile(side / "gh", R"(#!/bin/sh
echo '{"headRefName":"topic","isCrossRepository":false,"title":"T","url":"https://github.com/o/shop/pull/7"}'
)", 0755);
    env.PrependPath(side.path());
  }
};

class InterruptedRemoteCheckout : public testing::TestWithParam<Interrupt> {};

// A remote's branch while git adds its worktree, a pull request while git fetches it and
// while git adds its worktree (its branch and settings made): all of it is taken back.
TEST_P(InterruptedRemoteCheckout, TakesBackWhatItMade) {
  const Interrupt& how = GetParam();
  struct Step {
    std::string arg, gitArgs;
  };
  for (const Step& step : {Step{"topic", "worktree add"}, Step{"pr:7", "fetch"}, Step{"pr:7", "worktree add"}}) {
    SCOPED_TRACE(step.arg + " at " + step.gitArgs);
    RemoteShop f;
    TempDir bin;
    StopPoint stop;
    testing_support::StopGitAt(f.env, step.gitArgs, stop, bin);

    PtyProcess p(f.env, {TandrelBin(), "checkout", step.arg}, f.repo.path());
    ASSERT_TRUE(stop.WaitReached());
    interrupt(p, stop, how);

    EXPECT_EQ(p.Wait(), 128 + how.signal);
    EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
    EXPECT_FALSE(testing_support::HasBranch(f.repo, "topic"));
    EXPECT_FALSE(fs::exists(testing_support::StorePath(f.env, "shop", "topic")));
    EXPECT_EQ(testing_support::ListWorktrees(f.repo).size(), 1u);
    EXPECT_EQ(f.repo.Git({"config", "--list", "--local"}).find("branch.topic"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedRemoteCheckout, testing::ValuesIn(kInterrupts), interruptName);

// A repository whose main branch and a session's branch each have a commit of their own,
// so a rebase of either onto the other really replays a commit.
// With `conflict`, both also change the same file, so such a rebase stops on a conflict.
struct Diverged : testing_support::RepoSetup {
  std::string session = NewSession("topic");

  explicit Diverged(bool conflict = false) {
    env.Set("NO_COLOR", "1");
    repo.Write("topic.txt", "topic\n", session);
    if (conflict) repo.Write("both.txt", "from the session\n", session);
    repo.Commit("topic work", session);
    repo.Write("main.txt", "main\n");
    if (conflict) repo.Write("both.txt", "from main\n");
    repo.Commit("main work");
  }
  std::string Head(const std::string& dir) const { return repo.Git({"rev-parse", "HEAD"}, dir); }
};

class InterruptedRebase : public testing::TestWithParam<Interrupt> {};

// In the middle of git's rebase, after it moved to the commit it rebases onto: git ends
// its step whatever the interrupt, and a rebase that then stops on a conflict is aborted.
TEST_P(InterruptedRebase, LeavesNoRebaseBehind) {
  const Interrupt& how = GetParam();
  for (bool conflict : {false, true}) {
    SCOPED_TRACE(conflict ? "stops on a conflict" : "replays cleanly");
    Diverged d(conflict);
    std::string before = d.Head(d.repo.path());
    StopPoint stop;
    testing_support::StopInPostCheckout(d.repo, stop);

    PtyProcess p(d.env, {TandrelBin(), "rebase", "feature/topic"}, d.repo.path());
    ASSERT_TRUE(stop.WaitReached());
    ASSERT_TRUE(testing_support::RebaseInProgress(d.repo, d.repo.path()));
    interruptAndLetGitEnd(p, stop, how);

    EXPECT_EQ(p.Wait(), 128 + how.signal);
    EXPECT_FALSE(testing_support::RebaseInProgress(d.repo, d.repo.path()));
    EXPECT_EQ(d.repo.Git({"branch", "--show-current"}), "main");
    EXPECT_EQ(d.repo.Git({"status", "--porcelain"}), "");
    if (conflict) {
      EXPECT_TRUE(contains(p.Output(), "✗ Failed: rebase interrupted, auto-aborted")) << p.Output();
      EXPECT_EQ(d.Head(d.repo.path()), before);
    } else {
      EXPECT_TRUE(contains(p.Output(), "✓ Successfully rebased main onto feature/topic")) << p.Output();
      EXPECT_EQ(d.repo.Git({"rev-parse", "HEAD~1"}), d.Head(d.session));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedRebase, testing::ValuesIn(kInterrupts), interruptName);

class InterruptedFanout : public testing::TestWithParam<Interrupt> {};

// In the middle of the first of two rebases: it ends, and the second never starts.
TEST_P(InterruptedFanout, EndsTheRebaseInProgressAndStartsNoOther) {
  const Interrupt& how = GetParam();
  Diverged d;
  testing_support::AddSession(d.env, d.repo, "other", "feature/other");
  std::string other = testing_support::StorePath(d.env, "proj", "other");
  d.repo.Write("other.txt", "other\n", other);
  d.repo.Commit("other work", other);
  d.repo.Write("more.txt", "more\n");
  d.repo.Commit("more main work");

  // The targets in git's list order: the first is interrupted, the second untouched.
  std::vector<std::string> paths, branches;
  for (const auto& wt : testing_support::ListWorktrees(d.repo)) {
    if (wt.path == d.repo.path()) continue;
    paths.push_back(wt.path);
    branches.push_back(wt.branch);
  }
  ASSERT_EQ(paths.size(), 2u);
  std::string secondBefore = d.Head(paths[1]);
  StopPoint stop;
  testing_support::StopInPostCheckout(d.repo, stop);

  PtyProcess p(d.env, {TandrelBin(), "fanout"}, d.repo.path());
  ASSERT_TRUE(p.WaitFor("Continue? (yes/no): "));
  p.Write("yes\n");
  ASSERT_TRUE(stop.WaitReached());
  ASSERT_TRUE(testing_support::RebaseInProgress(d.repo, paths[0]));
  interruptAndLetGitEnd(p, stop, how);

  EXPECT_EQ(p.Wait(), 128 + how.signal);
  for (const std::string& path : paths) EXPECT_FALSE(testing_support::RebaseInProgress(d.repo, path)) << path;
  EXPECT_EQ(d.repo.Git({"branch", "--show-current"}, paths[0]), branches[0]);
  EXPECT_EQ(d.Head(paths[1]), secondBefore);
  EXPECT_FALSE(contains(p.Output(), "Fanout Complete")) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "  ✓ Success\r\n✗ Fanout interrupted before " + branches[1] + "\r\n"))
      << p.Output();
  EXPECT_EQ(d.repo.Git({"rev-parse", "HEAD~1"}, paths[0]), d.Head(d.repo.path()));
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedFanout, testing::ValuesIn(kInterrupts), interruptName);

// git killed in the middle of the checkout a rebase starts with, after it wrote the first
// of the source's new files and before it recorded them: an abort leaves them behind as
// files git does not know, which are taken back; what the user had stays.
TEST(GitKilledInFanout, TakesBackTheFilesTheRebaseWrote) {
  Diverged d;
  d.repo.Write("new/a.txt", "a\n");
  d.repo.Write("z.txt", "z\n");
  d.repo.Commit("new files");
  testing_support::WriteFile(d.repo.path() + "/.git/info/exclude", "notes.txt\n");
  d.repo.Write("notes.txt", "mine\n", d.session);
  std::string before = d.Head(d.session);
  StopPoint stop;
  testing_support::StopInSmudge(d.repo, stop, "z.txt");

  PtyProcess p(d.env, {TandrelBin(), "fanout"}, d.repo.path());
  ASSERT_TRUE(p.WaitFor("Continue? (yes/no): "));
  p.Write("yes\n");
  ASSERT_TRUE(stop.WaitReached());
  ASSERT_TRUE(fs::exists(d.session + "/new/a.txt"));
  // git's own group: git and the filter it waits for, as the terminal's ctrl-c would reach them.
  ASSERT_EQ(::kill(-::getpgid(stop.Pid()), SIGINT), 0);

  EXPECT_EQ(p.Wait(), 1) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "✗ Fanout stopped at feature/topic")) << p.Output();
  EXPECT_FALSE(testing_support::RebaseInProgress(d.repo, d.session));
  EXPECT_EQ(d.repo.Git({"status", "--porcelain", "--untracked-files=all"}, d.session), "");
  EXPECT_EQ(testing_support::ReadFile(d.session + "/notes.txt"), "mine\n");
  EXPECT_EQ(d.Head(d.session), before);
  EXPECT_FALSE(fs::exists(d.session + "/new"));
  EXPECT_FALSE(fs::exists(d.session + "/z.txt"));
}

// ctrl-c pressed again while the rebase is being aborted does not stop the abort.
TEST(InterruptedTwice, TheUndoRunsToItsEnd) {
  Diverged d(true);
  std::string before = d.Head(d.repo.path());
  TempDir bin;
  StopPoint rebasing, aborting;
  testing_support::StopInPostCheckout(d.repo, rebasing);
  testing_support::StopGitAt(d.env, "rebase --abort", aborting, bin);

  PtyProcess p(d.env, {TandrelBin(), "rebase", "feature/topic"}, d.repo.path());
  ASSERT_TRUE(rebasing.WaitReached());
  p.Write("\x03");
  // The terminal shows each ctrl-c once it has sent the signal.
  ASSERT_TRUE(p.WaitFor("^C")) << p.Output();
  rebasing.Release();
  ASSERT_TRUE(aborting.WaitReached());
  p.Write("\x03");
  ASSERT_TRUE(p.WaitFor("^C^C")) << p.Output();
  aborting.Release();

  EXPECT_EQ(p.Wait(), 128 + SIGINT);
  EXPECT_TRUE(contains(p.Output(), "✗ Failed: rebase interrupted, auto-aborted")) << p.Output();
  EXPECT_FALSE(testing_support::RebaseInProgress(d.repo, d.repo.path()));
  EXPECT_EQ(d.Head(d.repo.path()), before);
  EXPECT_EQ(d.repo.Git({"branch", "--show-current"}), "main");
}

}  // namespace

namespace {

// Two sessions, alpha and beta, each with uncommitted work, and git stopped at the first
// worktree removal: `finish` gives each its history first.
struct TwoSessionsWithWork {
  explicit TwoSessionsWithWork(const std::function<void(const std::string& slug, const std::string& path)>& finish) {
    s.env.Set("NO_COLOR", "1");
    for (const std::string slug : {"alpha", "beta"}) {
      std::string path = s.NewSession(slug);
      finish(slug, path);
      s.repo.Write("wip.txt", "wip\n", path);
    }
    // git's list order is the order of removal.
    for (const auto& wt : testing_support::ListWorktrees(s.repo)) {
      if (wt.path != s.repo.path()) order.push_back(wt.path);
    }
    first = fs::path(order.at(0)).filename().string();
    second = fs::path(order.at(1)).filename().string();
    testing_support::StopGitAt(s.env, "worktree remove", stop, bin);
  }
  // Interrupts the program once git stands at the removal, as `how` says.
  void interruptAtRemoval(PtyProcess& p, const Interrupt& how) {
    ASSERT_TRUE(stop.WaitReached());
    interrupt(p, stop, how);
    if (how.wholeGroup) {
      // The terminal shows a ctrl-c once it has sent the signal.
      if (how.typed) {
        ASSERT_TRUE(p.WaitFor("^C")) << p.Output();
      }
      stop.Release();
    }
  }
  // The first session's work is in the stash, which is told; its folder is gone and its
  // branch stays. Nothing of the second after `mark` in the output, and no summary.
  void expectOnlyTheFirstWent(PtyProcess& p, const std::string& mark) {
    const std::string stash = s.repo.Git({"rev-parse", "refs/stash"});
    EXPECT_TRUE(contains(p.Output(), "💡 Saved uncommitted changes of " + first + " in stash " + stash))
        << p.Output();
    EXPECT_EQ(s.repo.Git({"stash", "list", "--format=%H"}), stash);
    EXPECT_FALSE(fs::exists(order[0]));
    EXPECT_TRUE(testing_support::HasBranch(s.repo, "feature/" + first));
    const std::string after = p.Output().substr(p.Output().find(mark));
    EXPECT_FALSE(contains(after, second)) << p.Output();
    EXPECT_FALSE(contains(after, "Removed ")) << p.Output();
    EXPECT_EQ(testing_support::ReadFile(order[1] + "/wip.txt"), "wip\n");
    EXPECT_TRUE(testing_support::HasBranch(s.repo, "feature/" + second));
  }

  testing_support::RepoSetup s;
  std::vector<std::string> order;
  std::string first, second;
  TempDir bin;
  StopPoint stop;
};

class InterruptedCleanup : public testing::TestWithParam<Interrupt> {};

// While the first of two sessions with uncommitted work is being removed: its work is
// already in a stash, which is told, git's removal runs to its end (an interrupt at the
// terminal does not reach it), its branch stays, and the second session is left as it was.
TEST_P(InterruptedCleanup, TellsTheStashAndRemovesNothingMore) {
  const Interrupt& how = GetParam();
  TwoSessionsWithWork t([](const std::string&, const std::string&) {});

  PtyProcess p(t.s.env, {TandrelBin(), "cleanup", "--all"}, t.s.repo.path());
  ASSERT_TRUE(p.WaitFor("Press Enter to continue or Ctrl+C to cancel..."));
  p.Write("\n");
  ASSERT_TRUE(p.WaitFor("Delete associated branches as well? (y/N): "));
  p.Write("y\n");
  t.interruptAtRemoval(p, how);

  EXPECT_EQ(p.Wait(), 128 + how.signal);
  EXPECT_TRUE(contains(p.Output(), "✗ Failed to remove " + t.first +
                                        ": interrupted after the worktree was removed, the branch stays"))
      << p.Output();
  EXPECT_EQ(testing_support::ListWorktrees(t.s.repo).size(), 2u);
  t.expectOnlyTheFirstWent(p, "(y/N)");
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedCleanup, testing::ValuesIn(kInterrupts), interruptName);

class InterruptedSweep : public testing::TestWithParam<Interrupt> {};

// cleanup --merged stops as --all does, after the session under way.
TEST_P(InterruptedSweep, StopsAfterTheSessionUnderWay) {
  const Interrupt& how = GetParam();
  TwoSessionsWithWork t([&](const std::string& slug, const std::string& path) {
    t.s.repo.Write(slug + ".txt", slug + "\n", path);
    t.s.repo.Commit(slug, path);
    t.s.repo.Git({"merge", "-q", "--no-ff", "-m", "merge " + slug, "feature/" + slug});
  });

  PtyProcess p(t.s.env, {TandrelBin(), "cleanup", "--merged"}, t.s.repo.path());
  ASSERT_TRUE(p.WaitFor("Press Enter to continue or Ctrl+C to cancel..."));
  p.Write("\n");
  t.interruptAtRemoval(p, how);

  EXPECT_EQ(p.Wait(), 128 + how.signal);
  t.expectOnlyTheFirstWent(p, "cancel...");
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedSweep, testing::ValuesIn(kInterrupts), interruptName);

// ctrl-c at a question ends the program as before, but with the line ended, so the
// shell's prompt comes on a line of its own.
TEST(InterruptedQuestion, EndsTheLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string question;
  };
  const Case cases[] = {
      {"the description", {}, "What are you working on? "},
      {"a numbered choice", {"cleanup"}, "Enter number (or q to quit): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RepoSetup setup("shop");
    setup.NewSession("one");
    std::vector<std::string> argv = {TandrelBin()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PtyProcess p(setup.env, argv, setup.repo.path());
    ASSERT_TRUE(p.WaitFor(c.question)) << p.Output();
    p.Write("\x03");
    EXPECT_EQ(p.Wait(), 128 + SIGINT);
    // The question's line: the question, its closing colour, the terminal's ^C, the end.
    std::string shown = testing_support::WithoutCarriageReturns(p.Output());
    std::string tail = shown.substr(shown.rfind(c.question) + c.question.size());
    EXPECT_EQ(tail.substr(tail.find("^C")), "^C\n") << shown;
    EXPECT_EQ(tail.find('\n'), tail.size() - 1) << shown;
    EXPECT_EQ(testing_support::ListWorktrees(setup.repo).size(), 2u);
  }
}

}  // namespace

namespace {

// A removal killed halfway left the session's folder without its .git file, which git
// then refuses to remove. create points to cleanup rather than to the session; cleanup
// moves what is left to the trash and has git forget the worktree.
TEST(HalfRemovedSession, CleanupFinishesTheRemovalKeepingWhatWasLeft) {
  testing_support::RepoSetup s;
  s.env.Set("NO_COLOR", "1");
  const std::string path = s.NewSession("alpha");
  s.repo.Write("notes.txt", "mine\n", path);
  fs::remove(path + "/.git");
  fs::remove(path + "/README.md");

  auto create = s.env.Tandrel({}, s.repo.path(), "alpha\n");
  EXPECT_TRUE(contains(create.out, "  Finish removing its session: tandrel cleanup alpha\n")) << create.out;
  EXPECT_FALSE(contains(create.out, "tandrel switch")) << create.out;

  auto cleanup = s.env.Tandrel({"cleanup", "alpha"}, s.repo.path(), "y\n");
  EXPECT_EQ(cleanup.status, 0);
  const std::string trash = s.env.home() + "/.tandrel/trash/proj";
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(trash)) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].filename().string().starts_with("alpha-")) << kept[0];
  EXPECT_EQ(cleanup.out, "Delete branch feature/alpha? (y/N): ✓ Cleaned up session: alpha\n"
                         "💡 alpha was half-removed already; moved what was left of it to " +
                             kept[0].string() + "\n");
  EXPECT_EQ(testing_support::ReadFile(kept[0].string() + "/notes.txt"), "mine\n");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(testing_support::ListWorktrees(s.repo).size(), 1u);
  EXPECT_FALSE(testing_support::HasBranch(s.repo, "feature/alpha"));
}

// Started with an interrupt ignored (a background job of a shell without job control,
// nohup), the program's git ignores it as well: a real signal to the terminal's group
// stops nothing, and the rebase runs to its end.
struct IgnoredAtStart {
  const char* name;
  std::vector<std::string> wrapper;  // what starts the program, its arguments after
  int signal;
  bool typed;  // typed at the terminal rather than sent to the group
};

class InterruptIgnoredAtStart : public testing::TestWithParam<IgnoredAtStart> {};

TEST_P(InterruptIgnoredAtStart, GitIgnoresItToo) {
  const IgnoredAtStart& how = GetParam();
  Diverged d;
  StopPoint stop;
  testing_support::StopInPostCheckout(d.repo, stop);
  std::vector<std::string> argv = how.wrapper;
  argv.back() = TandrelBin();  // the wrapper's last word stands for the program
  argv.insert(argv.end(), {"rebase", "feature/topic"});
  // nohup sends what goes to a terminal into a file: the output goes through a pipe.
  PtyProcess p(d.env, argv, d.repo.path(), testing_support::PtyOptions{24, 80, !how.typed});
  ASSERT_TRUE(stop.WaitReached());
  if (how.typed) {
    p.Write("\x03");
    ASSERT_TRUE(p.WaitFor("^C")) << p.Output();
  } else {
    ASSERT_EQ(::kill(-p.Pid(), how.signal), 0);
  }
  stop.Release();

  EXPECT_EQ(p.Wait(), 0) << p.Output();
  EXPECT_TRUE(contains(p.Output(), "✓ Successfully rebased main onto feature/topic")) << p.Output();
  EXPECT_FALSE(testing_support::RebaseInProgress(d.repo, d.repo.path()));
  EXPECT_EQ(d.repo.Git({"rev-parse", "HEAD~1"}), d.Head(d.session));
}

const IgnoredAtStart kIgnoredAtStart[] = {
    {"BackgroundJob", {"sh", "-c", "trap '' INT; exec \"$0\" \"$@\"", "tandrel"}, SIGINT, true},
    {"Nohup", {"nohup", "tandrel"}, SIGHUP, false},
};

std::string ignoredName(const testing::TestParamInfo<IgnoredAtStart>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptIgnoredAtStart, testing::ValuesIn(kIgnoredAtStart), ignoredName);

}  // namespace
