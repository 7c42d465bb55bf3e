// Branch, commit, rebase and worktree operations against a real git: the exact git runs,
// the error texts users read, and what is left behind after a conflict.
#include <gtest/gtest.h>

#include <filesystem>

#include "git/branch.h"
#include "git/commit.h"
#include "git/rebase.h"
#include "git/repository.h"
#include "git/run.h"
#include "git/worktree.h"
#include "support/fixtures.h"

namespace {

using testing_support::GitRecorder;

class OperationsTest : public testing_support::InProcessRepoTest {
 protected:
  // A branch "topic", checked out, whose one commit edits the line main's last commit
  // edits too; gives topic's HEAD.
  std::string checkOutConflictingTopic() {
    // Both branches leave the same commit and rewrite the same file, so replaying topic on main
    // must conflict. Topic is checked out again at the end because the rebase under test replays
    // the branch that is checked out.
    repo.Git({"checkout", "-q", "-b", "topic"});
    repo.Write("README.md", "topic\n");
    repo.Commit("topic edits readme");
    repo.Git({"checkout", "-q", "main"});
    repo.Write("README.md", "main\n");
    repo.Commit("main edits readme");
    repo.Git({"checkout", "-q", "topic"});
    return repo.Git({"rev-parse", "HEAD"});
  }
};

TEST_F(OperationsTest, BranchCreateExistsAndCurrent) {
  git::BranchManager branches = git::NewBranchManager(repo.path());
  GitRecorder git;
  ASSERT_TRUE(branches.Create("feature/x").ok());
  EXPECT_TRUE(branches.Exists("feature/x"));
  EXPECT_FALSE(branches.Exists("nope"));
  auto current = git::GetCurrentBranch(repo.path());
  ASSERT_TRUE(current.ok());
  EXPECT_EQ(*current, "main");
  // Existence is asked with the full refs/heads/ name, so a tag or a remote's branch of the same
  // name cannot answer for it. The list is exact: an extra git run fails the test as surely as a
  // missing one.
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"branch --end-of-options feature/x",
                                                  "rev-parse --verify --end-of-options refs/heads/feature/x",
                                                  "rev-parse --verify --end-of-options refs/heads/nope",
                                                  "branch --show-current"}));

  // The message carries git's output as it came, final line break included, while the cause keeps
  // only the exit status.
  auto again = branches.Create("feature/x");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().Message(),
            "failed to create branch: exit status 128, output: fatal: a branch named 'feature/x' already exists\n");
  ASSERT_NE(again.error().Cause(), nullptr);
  EXPECT_EQ(again.error().Cause()->Message(), "exit status 128");

  // A detached HEAD is no failure: the call succeeds with an empty name, so callers must check for
  // that themselves.
  repo.Git({"checkout", "-q", "--detach"});
  current = git::GetCurrentBranch(repo.path());
  ASSERT_TRUE(current.ok());
  EXPECT_EQ(*current, "");
}

TEST_F(OperationsTest, RemoteOnlyBranchDoesNotExist) {
  std::string clone = scratch / "clone";
  // The clone gets a local branch only for main; only-remote arrives as
  // refs/remotes/origin/only-remote, outside the refs/heads/ that Exists looks in.
  repo.Git({"branch", "only-remote"});
  env.Git(scratch.path(), {"clone", "-q", repo.path(), clone});
  EXPECT_FALSE(git::NewBranchManager(clone).Exists("only-remote"));
  EXPECT_TRUE(git::NewBranchManager(clone).Exists("main"));
}

TEST_F(OperationsTest, DeletingAnUnmergedBranchCarriesGitsReason) {
  repo.Git({"checkout", "-q", "-b", "unmerged"});
  repo.Write("u.txt", "u\n");
  repo.Commit("unmerged work");
  repo.Git({"checkout", "-q", "main"});
  git::BranchManager branches = git::NewBranchManager(repo.path());
  GitRecorder git;
  // The second argument picks between -d and -D. Without force git refuses, since main lacks the
  // branch's commit, and the branch must survive that refusal for the forced call to have
  // something to delete.
  auto soft = branches.Delete("unmerged", false);
  ASSERT_FALSE(soft.ok());
  EXPECT_TRUE(soft.error().Message().starts_with("failed to delete branch: exit status 1, output: error: "))
      << soft.error().Message();
  EXPECT_NE(soft.error().Message().find("not fully merged"), std::string::npos);
  EXPECT_TRUE(branches.Exists("unmerged"));
  ASSERT_TRUE(branches.Delete("unmerged", true).ok());
  EXPECT_FALSE(branches.Exists("unmerged"));
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"branch -d --end-of-options unmerged",
                                                  "rev-parse --verify --end-of-options refs/heads/unmerged",
                                                  "branch -D --end-of-options unmerged",
                                                  "rev-parse --verify --end-of-options refs/heads/unmerged"}));
}

// IsMerged must say what git's deletion without force says, upstream or not, since
// the deletion is forced exactly when it says "not merged".
TEST_F(OperationsTest, IsMergedAgreesWithGitsOwnDeletion) {
  // HEAD is one commit ahead of base; side is another commit on base.
  std::string base = repo.Git({"rev-parse", "HEAD"});
  repo.Write("a.txt", "a\n");
  repo.Commit("ahead");
  std::string ahead = repo.Git({"rev-parse", "HEAD"});
  repo.Git({"checkout", "-q", "--detach", base});
  repo.Write("s.txt", "s\n");
  repo.Commit("side");
  std::string side = repo.Git({"rev-parse", "HEAD"});
  repo.Git({"checkout", "-q", "main"});
  // These refs stand in for fetched branches without a real remote. The fetch setting below is
  // needed as well: through it git maps a branch's configured refs/heads/at-side to
  // refs/remotes/origin/at-side, and without it no upstream would resolve.
  repo.Git({"update-ref", "refs/remotes/origin/at-base", base});
  repo.Git({"update-ref", "refs/remotes/origin/at-side", side});
  repo.Git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});

  struct Case {
    std::string name, tip, upstream;  // upstream: a branch of origin, or none
    bool merged;
  };
  // When the upstream resolves, it decides instead of HEAD. "in-upstream-not-head" points at side,
  // which main lacks but at-side holds, so it is merged. "in-head-not-upstream" points at main's
  // own commit, which at-base lacks, so it is not.
  const std::vector<Case> cases = {
      {"plain-merged", base, "", true},
      {"plain-unmerged", side, "", false},
      {"in-upstream-not-head", side, "at-side", true},
      {"in-head-not-upstream", ahead, "at-base", false},
      {"upstream-never-fetched-merged", base, "never-fetched", true},  // HEAD decides
      {"upstream-never-fetched-unmerged", side, "never-fetched", false},
  };
  git::BranchManager branches = git::NewBranchManager(repo.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    repo.Git({"branch", c.name, c.tip});
    if (!c.upstream.empty()) {
      repo.Git({"config", "branch." + c.name + ".remote", "origin"});
      repo.Git({"config", "branch." + c.name + ".merge", "refs/heads/" + c.upstream});
    }
    // IsMerged and GetCommit are asked before the deletion, which removes the branch in the merged
    // rows.
    auto merged = branches.IsMerged(c.name);
    ASSERT_TRUE(merged.ok()) << merged.error().Message();
    EXPECT_EQ(*merged, c.merged);
    auto tip = branches.GetCommit(c.name);
    ASSERT_TRUE(tip.ok());
    EXPECT_EQ(*tip, c.tip);
    // git's own unforced deletion is the yardstick: it must succeed in exactly the rows where
    // IsMerged said true.
    EXPECT_EQ(branches.Delete(c.name, false).ok(), c.merged);
  }
  EXPECT_FALSE(branches.GetCommit("missing").ok());
}

TEST_F(OperationsTest, CommitManager) {
  git::CommitManager commits = git::NewCommitManager(repo.path());
  EXPECT_FALSE(git::HasUncommittedChanges(repo.path()));
  // A file git does not track yet is enough to count as an uncommitted change.
  repo.Write("a.txt", "a\n");
  EXPECT_TRUE(git::HasUncommittedChanges(repo.path()));
  GitRecorder git;
  ASSERT_TRUE(commits.StageAll().ok());
  // The blanks and the empty line must reach git unaltered, as the recorded run shows. The stored
  // message still loses its last blank, because git strips trailing whitespace when it commits.
  const std::string message = "Two lines\n\n  with  blanks ";
  ASSERT_TRUE(commits.Commit(message).ok());
  auto hash = commits.GetLastCommitHash();
  ASSERT_TRUE(hash.ok());
  EXPECT_EQ(*hash, repo.Git({"rev-parse", "HEAD"}));
  // The fixture's own rev-parse above is not recorded, so the single "rev-parse HEAD" here is the
  // one made by GetLastCommitHash.
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"add -A", "commit -m " + message, "rev-parse HEAD"}));
  EXPECT_EQ(repo.Git({"log", "-1", "--format=%B"}), "Two lines\n\n  with  blanks");

  // With nothing to commit git exits with 1 and explains itself on standard output, so the error
  // has to carry that stream and not just standard error.
  auto empty = commits.Commit("nothing");
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error().Message().starts_with("failed to commit: exit status 1, output: On branch main\n"))
      << empty.error().Message();
  EXPECT_FALSE(git::HasUncommittedChanges(repo.path()));

  // The scratch folder lies outside any repository, which shows two forms of error: staging
  // appends git's whole output after "output: ", while the hash query adds one line of it without
  // the line break.
  git::CommitManager outside = git::NewCommitManager(scratch.path());
  auto stage = outside.StageAll();
  ASSERT_FALSE(stage.ok());
  EXPECT_EQ(stage.error().Message(),
            "failed to stage changes: exit status 128, output: fatal: not a git repository (or any of the parent "
            "directories): .git\n");
  auto last = outside.GetLastCommitHash();
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error().Message(), "failed to get last commit: exit status 128: fatal: not a git repository (or any of the parent directories): .git");
}

TEST_F(OperationsTest, RebaseOntoACommit) {
  repo.Git({"checkout", "-q", "-b", "topic"});
  repo.Write("topic.txt", "t\n");
  repo.Commit("topic");
  repo.Git({"checkout", "-q", "main"});
  repo.Write("main.txt", "m\n");
  repo.Commit("main moves");
  std::string mainHead = repo.Git({"rev-parse", "main"});
  repo.Git({"checkout", "-q", "topic"});

  errors::Status r = git::NewRebaseManager(repo.path()).RebaseCommit(mainHead);
  EXPECT_TRUE(r.ok());
  // Topic has a single commit of its own, so after the rebase its parent must be main's head.
  EXPECT_EQ(repo.Git({"rev-parse", "topic~1"}), mainHead);
}

TEST_F(OperationsTest, RebaseConflictIsAbortedAndLeavesTheBranchAsItWas) {
  std::string before = checkOutConflictingTopic();

  GitRecorder git;
  errors::Status r = git::NewRebaseManager(repo.path()).RebaseCommit("main");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(errors::IsRebaseConflict(r.error()));
  EXPECT_EQ(r.error().Message(), "rebase conflict detected, auto-aborted");
  EXPECT_EQ(r.error().Cause(), nullptr);
  // The order tells how a failure is sorted out. After the rebase fails, the paths of git's state
  // files show whether a command was left halfway, the unmerged entries show whether it was a
  // conflict, and only then is the rebase aborted.
  EXPECT_EQ(git.Take(),
            (std::vector<std::string>{"rebase --no-autostash --end-of-options main",
                                      "rev-parse --git-path rebase-merge --git-path rebase-apply --git-path MERGE_HEAD "
                                      "--git-path CHERRY_PICK_HEAD --git-path REVERT_HEAD",
                                      "ls-files --unmerged -z", "rebase --abort"}));

  // Same commit, same branch and an empty status together prove the abort put everything back; the
  // commit alone would not reveal a detached HEAD or leftover files.
  EXPECT_EQ(repo.Git({"rev-parse", "HEAD"}), before);
  EXPECT_EQ(repo.Git({"branch", "--show-current"}), "topic");
  EXPECT_EQ(repo.Git({"status", "--porcelain"}), "");
}

// A translated git words the conflict differently; it is still found and aborted.
TEST_F(OperationsTest, RebaseConflictIsFoundWhateverTheUsersLanguage) {
  std::string before = checkOutConflictingTopic();

  testing_support::ScopedEnv german;
  // LANGUAGE is ignored under the plain C locale, so LC_ALL names C.UTF-8 to let the translation
  // take effect.
  german.Set("LC_ALL", "C.UTF-8");
  german.Set("LANGUAGE", "de");
  errors::Status r = git::NewRebaseManager(repo.path()).RebaseCommit("main");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(errors::IsRebaseConflict(r.error()));
  EXPECT_EQ(repo.Git({"rev-parse", "HEAD"}), before);
  EXPECT_EQ(repo.Git({"status", "--porcelain"}), "");
}

TEST_F(OperationsTest, RebaseFailureWithoutConflictIsNotAborted) {
  GitRecorder git;
  // An empty revision is refused before the rebase begins.
  errors::Status r = git::NewRebaseManager(repo.path()).RebaseCommit("");
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(errors::IsRebaseConflict(r.error()));
  EXPECT_TRUE(r.error().Message().starts_with("rebase failed: exit status 128, output: fatal: ")) << r.error().Message();
  // Nothing started, so there is nothing to abort.
  std::vector<std::string> runs = git.Take();
  // Two runs mean the check for a halfway command found none, so neither the unmerged entries were
  // read nor an abort tried. The size is asserted because the lines below index into the list.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], "rebase --no-autostash --end-of-options ");
  EXPECT_TRUE(runs[1].starts_with("rev-parse --git-path")) << runs[1];

  // With no rebase in progress the abort itself fails, and git's refusal is passed on.
  auto abort = git::NewRebaseManager(repo.path()).AbortRebase();
  ASSERT_FALSE(abort.ok());
  EXPECT_TRUE(abort.error().Message().starts_with("failed to abort rebase: exit status 128, output: fatal: "))
      << abort.error().Message();
}

// A rebase that stops without a conflict (an untracked file in the way of one of its
// commits) is aborted too, and git's reason is kept for the user.
TEST_F(OperationsTest, RebaseThatStopsWithoutAConflictIsAbortedWithGitsReason) {
  // Topic adds notes.txt and then drops it, so its last commit has no such file. A user's file of
  // that name is then untracked, and replaying "add notes" would overwrite it, which makes git
  // stop with no unmerged entries.
  repo.Git({"checkout", "-q", "-b", "topic"});
  repo.Write("notes.txt", "tracked for a while\n");
  repo.Commit("add notes");
  repo.Git({"rm", "-q", "notes.txt"});
  repo.Commit("drop notes");
  std::string before = repo.Git({"rev-parse", "HEAD"});
  repo.Git({"checkout", "-q", "main"});
  repo.Write("main.txt", "more\n");
  repo.Commit("main moves");
  repo.Git({"checkout", "-q", "topic"});
  // Written only after the last checkout, so that it sits untracked in topic's folder.
  repo.Write("notes.txt", "the user's own notes\n");

  errors::Status r = git::NewRebaseManager(repo.path()).RebaseCommit("main");
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(errors::IsRebaseConflict(r.error()));
  EXPECT_TRUE(r.error().Message().starts_with("rebase stopped halfway, auto-aborted: exit status 1, output: "))
      << r.error().Message();
  EXPECT_NE(r.error().Message().find("notes.txt"), std::string::npos) << r.error().Message();
  EXPECT_EQ(repo.Git({"rev-parse", "HEAD"}), before);
  EXPECT_EQ(repo.Git({"branch", "--show-current"}), "topic");
  // The abort must not take the user's file along, although one of the replayed commits has the
  // same path.
  EXPECT_EQ(testing_support::ReadFile(repo.path() + "/notes.txt"), "the user's own notes\n");
}

// Branch and revision names that look like options reach git as names.
TEST_F(OperationsTest, NamesThatLookLikeOptionsStayNames) {
  git::BranchManager branches = git::NewBranchManager(repo.path());
  std::string head = repo.Git({"rev-parse", "HEAD"});
  // Each name reads as an option if git parses it as one: "-D" would turn the deletion into a
  // forced one. --end-of-options in front of the name prevents that.
  for (const std::string name : {"-D", "--mirror", "--exec=touch${IFS}pwned"}) {
    SCOPED_TRACE(name);
    // git itself refuses to make such a branch, but update-ref can.
    EXPECT_FALSE(branches.Create(name).ok());
    repo.Git({"update-ref", "refs/heads/" + name, head});
    EXPECT_TRUE(branches.Exists(name));
    // The branch points at HEAD, so it counts as merged and goes without force.
    ASSERT_TRUE(branches.Delete(name, false).ok());
    EXPECT_FALSE(branches.Exists(name));
  }
  // Only main is left, so no refused Create and no deletion left a branch behind.
  EXPECT_EQ(repo.Git({"branch", "--list"}), "* main");

  // A worktree folder whose name starts with "-", relative to the repository.
  repo.Git({"branch", "topic"});
  git::WorktreeManager worktrees = git::NewWorktreeManager(repo.path());
  ASSERT_TRUE(worktrees.Create("-wt", "topic").ok());
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, repo.path() + "/-wt"), "topic");
  ASSERT_TRUE(worktrees.RemoveClean("-wt").ok());
  EXPECT_FALSE(std::filesystem::exists(repo.path() + "/-wt"));
}

// The first line that starts with "fatal:" or "error:" wins, even after warnings or hints. If
// there is none, the first line that is not blank is taken, with blanks and the carriage return
// cut from its ends. Output with nothing but whitespace gives an empty string.
TEST(FirstErrorLine, Texts) {
  struct Case {
    const char* output;
    const char* line;
  };
  const Case cases[] = {
      {"fatal: not a git repository (or any of the parent directories): .git\n",
       "fatal: not a git repository (or any of the parent directories): .git"},
      // A warning before the failure is not the reason.
      {"warning: unable to access '/x/.config/git/attributes'\nfatal: bad revision 'x'\n", "fatal: bad revision 'x'"},
      {"hint: look here\nerror: cannot rebase\nerror: second\n", "error: cannot rebase"},
      // A translated git marks its lines in its own words: the first line that says anything.
      {"\n  schwerwiegend: kein Git-Repository  \r\nHinweis: mehr\n", "schwerwiegend: kein Git-Repository"},
      {"", ""},
      {" \n\t\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(git::FirstErrorLine(c.output), c.line);
  }
}

TEST_F(OperationsTest, WorktreeAddListRemove) {
  git::WorktreeManager worktrees = git::NewWorktreeManager(repo.path());
  std::string path = scratch / "wt";
  repo.Git({"branch", "topic"});
  GitRecorder git;
  ASSERT_TRUE(worktrees.Create(path, "topic").ok());
  auto listed = worktrees.List();
  ASSERT_TRUE(listed.ok());
  const std::vector<git::Worktree>& list = listed->Entries();
  // Asserted before indexing. git lists the main worktree first, so entry 0 is the repository and
  // entry 1 the new folder.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Path, repo.path());
  EXPECT_EQ(list[0].Branch, "main");
  EXPECT_EQ(list[1].Path, path);
  EXPECT_EQ(list[1].Branch, "topic");
  EXPECT_EQ(list[1].Commit, repo.Git({"rev-parse", "topic"}));
  // An untracked file is enough for git to refuse a plain removal, so the success below depends on
  // --force.
  repo.Write("dirty.txt", "x\n", path);
  ASSERT_TRUE(worktrees.Remove(path).ok());  // forced: changes do not stop it
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"worktree add --end-of-options " + path + " topic",
                                                  "worktree list --porcelain -z",
                                                  "worktree remove --force --end-of-options " + path}));
  EXPECT_FALSE(std::filesystem::exists(path));

  // A failed Create carries git's whole output, line break included, under its own prefix.
  auto missing = worktrees.Create(scratch / "other", "no-such-branch");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(),
            "failed to create worktree: exit status 128, output: fatal: invalid reference: no-such-branch\n");

  // The folder was removed above, so a second removal is an error and not a silent success. Its
  // text has no prefix of its own, just the exit status and git's line.
  auto gone = worktrees.Remove(path);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().Message(), "exit status 128: fatal: '" + path + "' is not a working tree");

  // List does add a prefix, followed by the exit status and a single line of git's output.
  auto outside = git::NewWorktreeManager(scratch.path()).List();
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().Message(), "failed to list worktrees: exit status 128: fatal: not a git repository (or any of the parent directories): .git");
}

}  // namespace
