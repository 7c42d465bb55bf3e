// The rebase command against real git: target lookup, numbered choice, commit and rebase,
// conflicts aborted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/worktrees.h"

namespace {

using testing_support::Repo;
using testing_support::TestEnv;

// A repository at <tmp>/proj with a linked worktree <tmp>/wt/feature on branch feature.
struct RebaseFixture : testing_support::RepoSetup {
  std::string feature;

  RebaseFixture() {
    // Beside the repository's folder, not in it: inside, git would list the worktree as untracked
    // in the main worktree, and the tests that expect a clean status there would fail.
    feature = std::filesystem::path(repo.path()).parent_path().string() + "/wt/feature";
    // The new branch starts at main's commit. Until a test commits to main, a rebase of main onto
    // feature is a plain move forward and both end on the same commit.
    repo.Git({"worktree", "add", "-q", "-b", "feature", feature});
  }
  std::string Head(const std::string& dir) const { return repo.Git({"rev-parse", "HEAD"}, dir); }
  // Whether git still has a rebase going on in that worktree.
  bool RebaseInProgress(const std::string& dir) const { return testing_support::RebaseInProgress(repo, dir); }
};

TEST(Rebase, CommitsTheTargetWithTheTypedMessageAndRebasesTheCurrentBranch) {
  RebaseFixture f;
  // A new, untracked file is enough to count as a change in the target, and it must be added as
  // well as committed to reach main.
  f.repo.Write("feature.txt", "new work\n", f.feature);

  auto r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "  Add feature work  \n");

  // "Committing changes..." stands on the prompt's line because the prompt ends without a newline
  // and piped input is not echoed.
  EXPECT_EQ(r.out,
            "Rebasing main onto feature\n"
            "\n"
            "Enter commit message: Committing changes...\n"
            "✓ Successfully rebased main onto feature\n"
            "Worktree preserved at: " + f.feature + "\n");
  EXPECT_EQ(r.status, 0);
  // Equal commits are possible because main had none of its own to replay. With such commits main
  // would end beyond feature, not level with it.
  EXPECT_EQ(f.Head(f.repo.path()), f.Head(f.feature));
  // The message was typed with two spaces on either side; the commit has it without them.
  EXPECT_EQ(f.repo.Git({"log", "-1", "--format=%s"}), "Add feature work");
  EXPECT_EQ(testing_support::ReadFile(f.repo.path() + "/feature.txt"), "new work\n");
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, f.feature), "");
}

TEST(Rebase, WithoutChangesRebasesExistingCommitsWithoutAskingForAMessage) {
  RebaseFixture f;
  f.repo.Write("feature.txt", "done\n", f.feature);
  f.repo.Commit("feature commit", f.feature);

  // Input is offered so that a prompt asked by mistake would find an answer. It would show in the
  // output, which is compared as a whole.
  auto r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "never read\n");

  EXPECT_EQ(r.out,
            "Rebasing main onto feature\n"
            "\n"
            "No uncommitted changes, rebasing existing commits...\n"
            "✓ Successfully rebased main onto feature\n"
            "Worktree preserved at: " + f.feature + "\n");
  EXPECT_EQ(f.Head(f.repo.path()), f.Head(f.feature));
}

TEST(Rebase, FromASessionItIsTheSessionsBranchThatMoves) {
  RebaseFixture f;
  f.repo.Write("main.txt", "main work\n");
  f.repo.Commit("main work");
  std::string mainHead = f.Head(f.repo.path());

  // Run inside the linked worktree, so feature is the current branch and main the target: the
  // reverse of the tests above.
  auto r = f.env.Tandrel({"rebase", "main"}, f.feature);

  EXPECT_EQ(r.out,
            "Rebasing feature onto main\n"
            "\n"
            "No uncommitted changes, rebasing existing commits...\n"
            "✓ Successfully rebased feature onto main\n"
            "Worktree preserved at: " + f.repo.path() + "\n");
  // feature had no commits of its own, so it lands exactly on main's commit. The next check makes
  // sure that the target did not move.
  EXPECT_EQ(f.Head(f.feature), mainHead);
  EXPECT_EQ(f.Head(f.repo.path()), mainHead);
}

TEST(Rebase, ChangesInTheCurrentWorktreeStopItBeforeAnythingIsCommitted) {
  RebaseFixture f;
  f.repo.Write("feature.txt", "pending\n", f.feature);
  std::string featureHead = f.Head(f.feature);
  std::string mainHead = f.Head(f.repo.path());
  // The header is printed before the check, the prompt is not: the refusal comes before a message
  // is asked for, although all three runs offer one.
  const std::string refused = "Rebasing main onto feature\n\n✗ Cannot rebase main: uncommitted changes: " +
                              f.repo.path() + "\n  Tip: Use 'git stash' to temporarily save changes\n";
  // Edited and staged alike; git would refuse only after the target's commit.
  f.repo.Write("README.md", "edited\n");
  auto r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "Feature work\n");
  EXPECT_EQ(r.out, refused);
  f.repo.Git({"add", "README.md"});
  r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "Feature work\n");
  EXPECT_EQ(r.out, refused);
  // git's own stash would put the edits back after the rebase, conflicts and all.
  f.repo.Git({"config", "rebase.autoStash", "true"});
  r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "Feature work\n");
  EXPECT_EQ(r.out, refused);
  // With autoStash on, git alone would have gone ahead. An empty stash list and unmoved branches
  // show that the command refused before git's rebase started.
  EXPECT_EQ(f.repo.Git({"stash", "list"}), "");
  EXPECT_EQ(f.Head(f.feature), featureHead);
  EXPECT_EQ(f.Head(f.repo.path()), mainHead);
  // Still untracked, so the target's files were not even staged by the three refused runs.
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, f.feature), "?? feature.txt");

  // An untracked file is no obstacle to git, nor to us.
  f.repo.Git({"reset", "-q", "--hard"});
  f.repo.Write("notes.txt", "mine\n");
  r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "Feature work\n");
  // Cuts off the prompt and commit lines, which other tests cover. If no "✓" were printed, find
  // would give npos and substr would throw, so the test fails in that case too.
  EXPECT_EQ(r.out.substr(r.out.find("✓")), "✓ Successfully rebased main onto feature\nWorktree preserved at: " +
                                               f.feature + "\n");
  EXPECT_EQ(f.Head(f.repo.path()), f.Head(f.feature));
}

TEST(Rebase, FindsTheTargetByPathOrByBranch) {
  RebaseFixture f;
  std::string tmp = std::filesystem::path(f.repo.path()).parent_path().string();
  // The tail of a path is written with a leading ".", so this worktree lives in a dot folder.
  std::string two = tmp + "/.store/two";
  f.repo.Git({"worktree", "add", "-q", "-b", "feature-two", two});
  f.repo.Write("two.txt", "two\n", two);
  f.repo.Commit("two", two);

  // Four spellings of one target. The relative one starts from <tmp>/proj, where the command runs,
  // so ../.store/two leads to <tmp>/.store/two.
  const std::string args[] = {
      two,              // the whole path
      ".store/two",     // the path's tail
      "../.store/two",  // relative to the current folder
      "feature-two",    // the branch
  };
  // The cases share one repository. The first moves main to the target's commit; the others find
  // nothing left to do and must still report success in the same words.
  for (const std::string& arg : args) {
    SCOPED_TRACE(arg);
    auto r = f.env.Tandrel({"rebase", arg}, f.repo.path());
    EXPECT_EQ(r.out,
              "Rebasing main onto feature-two\n"
              "\n"
              "No uncommitted changes, rebasing existing commits...\n"
              "✓ Successfully rebased main onto feature-two\n"
              "Worktree preserved at: " + two + "\n");
    EXPECT_EQ(f.Head(f.repo.path()), f.Head(two));
  }
}

TEST(Rebase, ConflictIsAbortedAndTheBranchStaysAsItWas) {
  RebaseFixture f;
  // Both branches will replace the text of the same file, starting from the same commit, so git
  // cannot merge the two by itself.
  f.repo.Write("README.md", "main's line\n");
  f.repo.Commit("main edit");
  std::string mainBefore = f.Head(f.repo.path());
  // Left uncommitted so that the run passes through its commit step first. The conflict then comes
  // when the target has already gained a commit.
  f.repo.Write("README.md", "feature's line\n", f.feature);

  auto r = f.env.Tandrel({"rebase", "feature"}, f.repo.path(), "Feature edit\n");

  EXPECT_EQ(r.out,
            "Rebasing main onto feature\n"
            "\n"
            "Enter commit message: Committing changes...\n"
            "✗ Failed: rebase aborted due to conflicts: rebase conflict detected, auto-aborted\n");
  // The branch, the rebase state, the status and the file are checked one by one, because an abort
  // that did half its work could still leave one of them looking right.
  EXPECT_EQ(f.Head(f.repo.path()), mainBefore);
  EXPECT_FALSE(f.RebaseInProgress(f.repo.path()));
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}), "");
  EXPECT_EQ(testing_support::ReadFile(f.repo.path() + "/README.md"), "main's line\n");
  // The commit made in the target stays there.
  EXPECT_EQ(f.repo.Git({"log", "-1", "--format=%s"}, f.feature), "Feature edit");
}

TEST(Rebase, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string dir;  // the repository's folder when empty
  };
  // One fixture for all cases, which is sound just because a refusal may change nothing; the heads
  // taken below are compared after the last one.
  RebaseFixture f;
  std::string detached = std::filesystem::path(f.repo.path()).parent_path().string() + "/wt/loose";
  f.repo.Git({"worktree", "add", "-q", "--detach", detached});
  // Without this pending file the first two cases would not ask for a message at all and would
  // rebase instead of being refused.
  f.repo.Write("feature.txt", "pending\n", f.feature);
  std::string featureHead = f.Head(f.feature);
  std::string mainHead = f.Head(f.repo.path());
  const std::string header = "Rebasing main onto feature\n\n";
  // Blanks alone count as no message, and so does input that ends at once. "." is resolved as a
  // folder and leads to the same refusal as the branch name main. With a detached HEAD there is no
  // branch to name, so the message gives the worktree's path and the header is missing.
  const Case cases[] = {
      {"empty message", {"rebase", "feature"}, "   \n", header + "Enter commit message: ✗ Commit message cannot be empty\n", ""},
      {"end of input", {"rebase", "feature"}, "", header + "Enter commit message: ✗ Commit message cannot be empty\n", ""},
      {"current branch", {"rebase", "main"}, "", "✗ Cannot rebase main onto itself\n", ""},
      {"current folder", {"rebase", "."}, "", "✗ Cannot rebase main onto itself\n", ""},
      {"detached HEAD", {"rebase", "feature"}, "", "✗ Cannot rebase: HEAD is detached in " + detached + "\n", detached},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = f.env.Tandrel(c.args, c.dir.empty() ? f.repo.path() : c.dir, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(f.Head(f.feature), featureHead);
  EXPECT_EQ(f.Head(f.repo.path()), mainHead);
  // The file is still untracked after the empty messages, so nothing is staged before the message
  // has been accepted.
  EXPECT_EQ(f.repo.Git({"status", "--porcelain"}, f.feature), "?? feature.txt");
}

TEST(Rebase, UnknownTargetListsEveryWorktree) {
  RebaseFixture f;
  std::string tmp = std::filesystem::path(f.repo.path()).parent_path().string();
  std::string detached = tmp + "/wt/loose";
  // A worktree without a branch, to see how the listing shows it and that its folder name does not
  // work as a target.
  f.repo.Git({"worktree", "add", "-q", "--detach", detached});

  // A bare word is a branch name, never a folder name.
  auto r = f.env.Tandrel({"rebase", "loose"}, f.repo.path());

  std::string listing;
  // The expected text is built from git's own list, so the test does not depend on the order in
  // which git returns the worktrees. The main worktree is part of it.
  for (const auto& wt : testing_support::ListWorktrees(f.repo)) {
    // Without a branch the folder's name stands in front and the brackets stay empty: "loose ()".
    // So the listing shows the very word that was refused as a target.
    std::string name = wt.branch.empty() ? "loose" : wt.branch;
    listing += "  " + name + " (" + wt.branch + ")\n    Path: " + wt.path + "\n";
  }
  EXPECT_EQ(r.out, "✗ Worktree 'loose' not found\nAvailable worktrees:\n" + listing);
  // Checks the expected text itself: had the helper left out the detached worktree, the comparison
  // above would not have tested how one is shown.
  EXPECT_NE(listing.find("  loose ()\n    Path: " + detached + "\n"), std::string::npos);
}

// The numbered choice: markers, the reply rules and what each reply leads to.
TEST(Rebase, NumberedChoice) {
  RebaseFixture f;
  std::string tmp = std::filesystem::path(f.repo.path()).parent_path().string();
  std::string ahead = tmp + "/wt/ahead";
  std::string idle = tmp + "/wt/idle";
  f.repo.Git({"worktree", "add", "-q", "-b", "ahead", ahead});
  f.repo.Git({"worktree", "add", "-q", "-b", "idle", idle});
  f.repo.Git({"worktree", "add", "-q", "--detach", tmp + "/wt/detached"});
  // Gives the three candidates different states: feature has uncommitted work, ahead one commit
  // beyond main, and idle neither. The markers below follow from that.
  f.repo.Write("pending.txt", "x\n", f.feature);
  f.repo.Write("ahead.txt", "x\n", ahead);
  f.repo.Commit("ahead work", ahead);

  // Candidates in git's list order, each with its marker.
  const std::map<std::string, std::string> marker{{"feature", "●"}, {"ahead", "↑"}, {"idle", "○"}};
  std::vector<testing_support::ListedWorktree> candidates;
  std::string menu = "Select worktree to rebase:\n\n";
  for (const auto& wt : testing_support::ListWorktrees(f.repo)) {
    // The worktree the command runs in and the detached one are not offered, and they take no
    // number either, so the numbers run from 1 to 3 without a gap.
    if (wt.branch.empty() || wt.path == f.repo.path()) continue;
    // Added before its line is written, so the new size is the entry's number: the first candidate
    // gets 1.
    candidates.push_back(wt);
    menu += "  " + std::to_string(candidates.size()) + ". " + marker.at(wt.branch) + " " + wt.branch + " (" +
            wt.branch + ")\n     Path: " + wt.path + "\n";
  }
  menu += "\nEnter number (or q to quit): ";
  // ASSERT, not EXPECT: the second candidate is read by index further down, and the reply 4 is out
  // of range just because there are three.
  ASSERT_EQ(candidates.size(), 3u);

  struct Case {
    std::string input, after;
  };
  // q, an empty line and the end of input leave quietly; a number outside 1 to 3 or a word gets an
  // error. None of these starts a rebase, so the cases can share the repository and its menu.
  const Case cases[] = {
      {"q\n", ""},
      {"\n", ""},
      {"", ""},
      {"0\n", "✗ Invalid selection\n"},
      {"-1\n", "✗ Invalid selection\n"},
      {"4\n", "✗ Invalid selection\n"},
      {"two\n", "✗ Invalid selection\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = f.env.Tandrel({"rebase"}, f.repo.path(), c.input);
    EXPECT_EQ(r.out, menu + c.after);
  }

  // "2x" is read as 2: the second candidate.
  const auto& chosen = candidates[1];
  // The blank in front and the letter behind the digit are both ignored. This run comes last
  // because it may move main, which could change the markers in the menu.
  auto r = f.env.Tandrel({"rebase"}, f.repo.path(), " 2x\n");
  std::string after = "Rebasing main onto " + chosen.branch + "\n\n";
  // Which branch comes second depends on git's order, so the expected text follows the branch.
  // feature has pending work and asks for a message, but the input ended with the choice, so it is
  // refused as empty.
  if (chosen.branch == "feature") {
    after += "Enter commit message: ✗ Commit message cannot be empty\n";
  } else {
    after += "No uncommitted changes, rebasing existing commits...\n✓ Successfully rebased main onto " +
             chosen.branch + "\nWorktree preserved at: " + chosen.path + "\n";
  }
  EXPECT_EQ(r.out, menu + after);
  // Of the other two, ahead alone has a commit main lacks; a rebase onto idle leaves main where it
  // was.
  if (chosen.branch == "ahead") {
    EXPECT_EQ(f.Head(f.repo.path()), f.Head(ahead));
  }
}

TEST(Rebase, SubfolderOfAWorktreeOffersThatWorktreeAndStopsAtItself) {
  RebaseFixture f;
  std::filesystem::create_directories(f.feature + "/sub");

  // The current worktree is left out of the menu when the command starts at its top, but from a
  // subfolder it is offered as number 2. Choosing it must then end in the refusal, before any
  // rebase.
  auto r = f.env.Tandrel({"rebase"}, f.feature + "/sub", "2\n");

  EXPECT_EQ(r.out,
            "Select worktree to rebase:\n"
            "\n"
            "  1. ○ main (main)\n"
            "     Path: " + f.repo.path() + "\n"
            "  2. ○ feature (feature)\n"
            "     Path: " + f.feature + "\n"
            "\n"
            "Enter number (or q to quit): ✗ Cannot rebase feature onto itself\n");
}

TEST(Rebase, NothingToChooseFrom) {
  TestEnv env;
  Repo repo(env);
  // The repository has just its main worktree, the one the command runs in, so no menu or prompt
  // appears and the offered "1" changes nothing.
  auto r = env.Tandrel({"rebase"}, repo.path(), "1\n");
  EXPECT_EQ(r.out, "No worktrees available for rebase\n");
}

TEST(Rebase, OutsideARepository) {
  TestEnv env;
  auto r = env.Tandrel({"rebase"}, env.home());
  EXPECT_EQ(r.out, "✗ Not in a git repository\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
