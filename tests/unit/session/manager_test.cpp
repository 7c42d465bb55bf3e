// The session manager against a real git with a temporary HOME: creating, opening,
// listing, removing and rebasing sessions, the order of its checks, exactly which git
// runs it makes, and what is left behind when a step fails.
#include "session/manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using testing_support::GitRecorder;
using testing_support::InProcessHome;
using testing_support::Repo;
using testing_support::TempDir;
using testing_support::TestEnv;
using Runs = std::vector<std::string>;

namespace fs = std::filesystem;

class ManagerTest : public ::testing::Test {
 protected:
  TestEnv env;
  InProcessHome home{env};
  Repo repo{env};
  TempDir scratch;

  std::string store(const std::string& rest = "") const {
    return env.home() + "/.tandrel/worktrees/proj" + (rest.empty() ? "" : "/" + rest);
  }
  bool hasBranch(const std::string& name) const {
    return !env.Run({"git", "rev-parse", "--verify", "-q", "refs/heads/" + name}, repo.path()).out.empty();
  }
};

TEST_F(ManagerTest, CreateSessionFromADescription) {
  GitRecorder git;
  session::Manager manager = session::NewManager(repo.path());
  EXPECT_EQ(manager.RepoName(), "proj");
  EXPECT_EQ(manager.Config().Branch.Prefix, "feature/");
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --git-common-dir", "rev-parse --show-toplevel"}));

  ASSERT_TRUE(manager.CreateSession("Add login page").ok());
  std::string path = store("add-login-page");
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current",
                              "rev-parse --verify --end-of-options refs/heads/feature/add-login-page",
                              "branch --end-of-options feature/add-login-page",
                              "worktree add --end-of-options " + path + " feature/add-login-page"}));
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, path), "feature/add-login-page");
  auto wtPath = manager.WorktreePath("add-login-page");
  ASSERT_TRUE(wtPath.ok());
  EXPECT_EQ(*wtPath, path);

  auto sessions = manager.ListSessions();
  ASSERT_TRUE(sessions.ok());
  EXPECT_EQ(*sessions, (std::vector<git::SessionInfo>{{"main", "main", repo.path()},
                                                      {"add-login-page", "feature/add-login-page", path}}));
  EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));
}

TEST_F(ManagerTest, PrefixComesFromTheSettingsFile) {
  testing_support::WriteFile(env.home() + "/.tandrel/config.yaml", "branch:\n    prefix: wip/\n");
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("Try it").ok());
  EXPECT_TRUE(hasBranch("wip/try-it"));
  EXPECT_TRUE(fs::is_directory(store("try-it")));
}

TEST_F(ManagerTest, CreateSessionChecksInOrder) {
  repo.Git({"checkout", "-q", "-b", "feature/x"});
  session::Manager manager = session::NewManager(repo.path());
  GitRecorder git;

  // The folder's own branch exists too; being on it is told first.
  errors::Status s = manager.CreateSession("X");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "already on branch: feature/x");
  EXPECT_TRUE(errors::IsAlreadyOnBranch(s.error()));
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current"}));

  repo.Git({"checkout", "-q", "main"});
  s = manager.CreateSession("x");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "branch already exists: feature/x");
  EXPECT_TRUE(errors::IsBranchExists(s.error()));
  EXPECT_EQ(errors::ErrorHint(s.error()), "Use 'git branch -D <branch>' to delete it first");

  // Anything at the session folder, even a plain file, stops it before any branch is made.
  testing_support::WriteFile(store("taken"), "");
  git.Take();
  s = manager.CreateSession("Taken");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "worktree already exists: " + store("taken"));
  EXPECT_TRUE(errors::IsWorktreeExists(s.error()));
  EXPECT_EQ(git.Take(),
            (Runs{"branch --show-current", "rev-parse --verify --end-of-options refs/heads/feature/taken"}));
  EXPECT_FALSE(hasBranch("feature/taken"));
}

TEST_F(ManagerTest, DescriptionWithoutSlugUsesTheStoreFolderItself) {
  session::Manager manager = session::NewManager(repo.path());
  // Before the store folder exists, git refuses the bare prefix as a branch name.
  errors::Status s = manager.CreateSession("!!!");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "failed to create branch: exit status 128, output: fatal: 'feature/' is not a valid branch name\n");
  // The store folder was made first and stays; now it is in the way.
  s = manager.CreateSession("???");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "worktree already exists: " + store());
}

TEST_F(ManagerTest, WithoutAHomeFolder) {
  testing_support::ScopedEnv vars;
  vars.Set("HOME", std::nullopt);
  session::Manager manager = session::NewManager(repo.path());
  errors::Status s = manager.CreateSession("no home");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "failed to get home directory: $HOME is not defined");
  EXPECT_FALSE(hasBranch("feature/no-home"));
}

TEST_F(ManagerTest, FailedWorktreeStepTakesTheBranchBack) {
  session::Manager manager = session::NewManager(repo.path());
  GitRecorder git("worktree add");
  errors::Status s = manager.CreateSession("Doomed");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "failed to create worktree: exit status 128, output: fatal: refused by test\n");
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current", "rev-parse --verify --end-of-options refs/heads/feature/doomed",
                              "branch --end-of-options feature/doomed",
                              "worktree add --end-of-options " + store("doomed") + " feature/doomed",
                              "branch -d --end-of-options feature/doomed"}));
  EXPECT_FALSE(hasBranch("feature/doomed"));
  EXPECT_TRUE(fs::is_directory(store()));
}

TEST_F(ManagerTest, SessionFromInsideAnotherSession) {
  ASSERT_TRUE(session::NewManager(repo.path()).CreateSession("first").ok());
  std::string first = store("first");
  repo.Write("first.txt", "work\n", first);
  repo.Commit("work in first", first);
  std::string firstHead = repo.Git({"rev-parse", "HEAD"}, first);

  GitRecorder git;
  session::Manager inner = session::NewManager(first);
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --git-common-dir"}));
  EXPECT_EQ(inner.RepoName(), "proj");
  ASSERT_TRUE(inner.CreateSession("second").ok());
  EXPECT_EQ(repo.Git({"rev-parse", "feature/second"}), firstHead);
  EXPECT_TRUE(fs::is_directory(store("second")));

  auto sessions = session::NewManager(repo.path()).ListSessions();
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions->size(), 3u);
  EXPECT_EQ((*sessions)[0].Name, "main");
  EXPECT_EQ((*sessions)[2].Name, "second");
}

TEST_F(ManagerTest, SessionFromASubfolderLandsInTheStore) {
  std::string sub = repo.path() + "/src/deep";
  fs::create_directories(sub);
  session::Manager manager = session::NewManager(sub);
  EXPECT_EQ(manager.RepoName(), "proj");
  ASSERT_TRUE(manager.CreateSession("from below").ok());
  EXPECT_TRUE(fs::is_directory(store("from-below")));
  EXPECT_FALSE(fs::exists(env.home() + "/.tandrel/worktrees/from-below"));

  auto sessions = session::NewManager(repo.path()).ListSessions();
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions->size(), 2u);
  EXPECT_EQ((*sessions)[1], (git::SessionInfo{"from-below", "feature/from-below", store("from-below")}));
}

TEST_F(ManagerTest, OutsideARepository) {
  GitRecorder git;
  session::Manager manager = session::NewManager(scratch.path());
  EXPECT_EQ(manager.RepoName(), fs::path(scratch.path()).filename().string());
  EXPECT_TRUE(manager.OutsideRepository());
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --git-common-dir", "rev-parse --git-dir"}));
  const std::string reason = "exit status 128: fatal: not a git repository (or any of the parent directories): .git";
  auto sessions = manager.ListSessions();
  ASSERT_FALSE(sessions.ok());
  EXPECT_EQ(sessions.error().Message(), "failed to list worktrees: " + reason);
  auto branch = manager.GetCurrentBranch();
  ASSERT_FALSE(branch.ok());
  EXPECT_EQ(branch.error().Message(), "failed to get current branch: " + reason);
}

TEST_F(ManagerTest, OutsideRepositoryOnlyWhenGitSaysSo) {
  std::string sub = repo.path() + "/sub";
  fs::create_directories(sub);
  for (const std::string& dir : {repo.path(), sub}) {
    SCOPED_TRACE(dir);
    GitRecorder git;
    EXPECT_FALSE(session::NewManager(dir).OutsideRepository());
    // Known from the main-folder lookup alone.
    EXPECT_EQ(git.Take().front(), "rev-parse --git-common-dir");
  }
  // A git that cannot be started has not answered; its own failure is the one to show.
  testing_support::ScopedEnv noGit;
  noGit.Set("PATH", scratch.path());
  session::Manager manager = session::NewManager(scratch.path());
  EXPECT_FALSE(manager.OutsideRepository());
  auto sessions = manager.ListSessions();
  ASSERT_FALSE(sessions.ok());
  EXPECT_EQ(sessions.error().Message(), "failed to list worktrees: exec: \"git\": executable file not found in $PATH");
}

TEST_F(ManagerTest, CheckoutSession) {
  repo.Git({"branch", "feature/login-page"});
  session::Manager manager = session::NewManager(repo.path());
  GitRecorder git;
  ASSERT_TRUE(manager.CheckoutSession("feature/login-page").ok());
  std::string path = store("feature-login-page");
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --verify --end-of-options refs/heads/feature/login-page",
                              "branch --show-current", "worktree add --end-of-options " + path + " feature/login-page"}));
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, path), "feature/login-page");

  errors::Status s = manager.CheckoutSession("main");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "already on branch: main");
  EXPECT_TRUE(errors::IsAlreadyOnBranch(s.error()));

  // Checked out elsewhere: git refuses in the worktree step, and the store folder stays.
  repo.Git({"worktree", "add", "-q", "-b", "busy", scratch / "busy"});
  git.Take();
  s = manager.CheckoutSession("busy");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "failed to create worktree: exit status 128, output: Preparing worktree (checking out 'busy')\n"
            "fatal: 'busy' is already checked out at '" + scratch / "busy" + "'\n");
  EXPECT_EQ(errors::ErrorHint(s.error()), "");
  EXPECT_TRUE(fs::is_directory(store()));
  EXPECT_TRUE(hasBranch("busy"));
  EXPECT_EQ(git.Take().back(), "worktree add --end-of-options " + store("busy") + " busy");
}

TEST_F(ManagerTest, CheckoutOfABranchOnlyOnARemote) {
  repo.Git({"branch", "remote-only"});
  std::string clone = scratch / "clone";
  env.Git(scratch.path(), {"clone", "-q", repo.path(), clone});
  GitRecorder git;
  errors::Status s = session::NewManager(clone).CheckoutSession("remote-only");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "branch not found: remote-only");
  EXPECT_TRUE(errors::IsBranchNotFound(s.error()));
  EXPECT_EQ(errors::ErrorHint(s.error()), "Use 'git branch -a' to see available branches");
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --git-common-dir", "rev-parse --show-toplevel",
                              "rev-parse --verify --end-of-options refs/heads/remote-only"}));
}

TEST_F(ManagerTest, RemoveSession) {
  session::Manager manager = session::NewManager(repo.path());
  for (const char* name : {"keep", "merged", "unmerged"}) ASSERT_TRUE(manager.CreateSession(name).ok());
  repo.Write("u.txt", "u\n", store("unmerged"));
  repo.Commit("unmerged work", store("unmerged"));
  std::string tip = repo.Git({"rev-parse", "feature/unmerged"});
  const std::string status = "status --porcelain --untracked-files=normal";

  // Merged nowhere: git's state, not its message, decides that the deletion is forced.
  GitRecorder git;
  session::SessionRemoval removal = manager.RemoveSession(store("unmerged"), true, "feature/unmerged");
  ASSERT_TRUE(removal.ok()) << removal.Failure->Message();
  EXPECT_EQ(removal.StashCommit, "");
  EXPECT_EQ(removal.DeletedBranchCommit, tip);
  EXPECT_EQ(git.Take(), (Runs{status, "worktree remove --force --end-of-options " + store("unmerged"),
                              "branch -d --end-of-options feature/unmerged",
                              "rev-parse --verify --quiet refs/heads/feature/unmerged^{commit}",
                              "for-each-ref --format=%(upstream) refs/heads/feature/unmerged",
                              "for-each-ref --merged=HEAD --format=%(refname) refs/heads/feature/unmerged",
                              "branch -D --end-of-options feature/unmerged"}));
  EXPECT_FALSE(hasBranch("feature/unmerged"));
  EXPECT_FALSE(fs::exists(store("unmerged")));

  removal = manager.RemoveSession(store("merged"), true, "feature/merged");
  ASSERT_TRUE(removal.ok());
  EXPECT_EQ(removal.DeletedBranchCommit, "");
  EXPECT_EQ(git.Take(), (Runs{status, "worktree remove --force --end-of-options " + store("merged"),
                              "branch -d --end-of-options feature/merged"}));
  EXPECT_FALSE(hasBranch("feature/merged"));

  ASSERT_TRUE(manager.RemoveSession(store("keep"), false, "feature/keep").ok());
  EXPECT_TRUE(hasBranch("feature/keep"));
  EXPECT_EQ(git.Take(), (Runs{status, "worktree remove --force --end-of-options " + store("keep")}));

  // The folder is gone: nothing to save, and git's refusal stops the removal.
  removal = manager.RemoveSession(store("keep"), true, "feature/keep");
  ASSERT_FALSE(removal.ok());
  EXPECT_EQ(removal.Failure->Message(),
            "failed to remove worktree: exit status 128: fatal: '" + store("keep") + "' is not a working tree");
  EXPECT_TRUE(hasBranch("feature/keep"));
  EXPECT_EQ(git.Take().size(), 1u);
}

TEST_F(ManagerTest, RemoveSessionStashesUncommittedWorkFirst) {
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("s").ok());
  repo.Write("new.txt", "untracked\n", store("s"));
  GitRecorder git;
  session::SessionRemoval removal = manager.RemoveSession(store("s"), false, "feature/s");
  ASSERT_TRUE(removal.ok()) << removal.Failure->Message();
  EXPECT_EQ(removal.StashCommit, repo.Git({"rev-parse", "refs/stash"}));
  const std::string status = "status --porcelain --untracked-files=normal";
  EXPECT_EQ(git.Take(), (Runs{status, "stash push --include-untracked --message tandrel cleanup of " + store("s"), status,
                              "rev-parse --verify --quiet refs/stash",
                              "worktree remove --force --end-of-options " + store("s")}));
  EXPECT_EQ(repo.Git({"stash", "list", "--format=%s"}), "On feature/s: tandrel cleanup of " + store("s"));
}

TEST_F(ManagerTest, RemoveSessionReportsOtherBranchFailures) {
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("s").ok());
  // The branch is checked out in another worktree: git refuses, though the branch is merged.
  repo.Git({"worktree", "add", "-q", scratch / "other", "feature/s", "--force"});
  session::SessionRemoval removal = manager.RemoveSession(store("s"), true, "feature/s");
  ASSERT_FALSE(removal.ok());
  EXPECT_TRUE(removal.Failure->Message().starts_with("failed to delete branch: exit status 1, output: error: "))
      << removal.Failure->Message();
  EXPECT_EQ(removal.DeletedBranchCommit, "");
  EXPECT_FALSE(fs::exists(store("s")));
  EXPECT_TRUE(hasBranch("feature/s"));
}

TEST_F(ManagerTest, CommitAndRebaseSession) {
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("work").ok());
  std::string path = store("work");

  GitRecorder git;
  errors::Status s = manager.CommitAndRebaseSession(path, "nothing");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "no changes to commit in session");
  EXPECT_EQ(git.Take(), (Runs{"status --porcelain"}));

  repo.Write("feature.txt", "feature\n", path);
  ASSERT_TRUE(manager.CommitAndRebaseSession(path, "Add feature").ok());
  std::string sessionHead = repo.Git({"rev-parse", "HEAD"}, path);
  EXPECT_EQ(git.Take(), (Runs{"status --porcelain", "add -A", "commit -m Add feature", "rev-parse HEAD",
                              "diff-tree -r -z --no-renames --name-status --end-of-options HEAD " + sessionHead + " --",
                              "rebase --end-of-options " + sessionHead}));
  EXPECT_EQ(repo.Git({"rev-parse", "main"}), sessionHead);
}

TEST_F(ManagerTest, CommitAndRebaseConflictLeavesBothSidesAsTheyWere) {
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("clash").ok());
  std::string path = store("clash");
  repo.Write("README.md", "main's version\n");
  repo.Commit("main edits readme");
  std::string mainBefore = repo.Git({"rev-parse", "main"});
  repo.Write("README.md", "session's version\n", path);

  errors::Status s = manager.CommitAndRebaseSession(path, "Session edits readme");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "rebase aborted due to conflicts: rebase conflict detected, auto-aborted");
  EXPECT_EQ(repo.Git({"rev-parse", "main"}), mainBefore);
  EXPECT_EQ(repo.Git({"status", "--porcelain"}), "");
  EXPECT_EQ(testing_support::ReadFile(repo.path() + "/README.md"), "main's version\n");
  EXPECT_EQ(repo.Git({"log", "-1", "--format=%s"}, path), "Session edits readme");
}

TEST_F(ManagerTest, RebaseSession) {
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("base").ok());
  std::string path = store("base");
  repo.Write("b.txt", "b\n", path);
  repo.Commit("session work", path);

  GitRecorder git;
  ASSERT_TRUE(manager.RebaseSession(path).ok());
  EXPECT_EQ(git.Take(),
            (Runs{"branch --show-current",
                  "diff-tree -r -z --no-renames --name-status --end-of-options HEAD refs/heads/feature/base --",
                  "rebase --end-of-options refs/heads/feature/base"}));
  EXPECT_EQ(repo.Git({"rev-parse", "main"}), repo.Git({"rev-parse", "feature/base"}));

  errors::Status s = manager.RebaseSession(scratch.path());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "failed to get worktree branch: exit status 128: fatal: not a git repository (or any of the parent "
            "directories): .git");

  // A detached worktree gives an empty branch name, which git refuses.
  repo.Git({"checkout", "-q", "--detach"}, path);
  s = manager.RebaseSession(path);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Message().starts_with("rebase failed: exit status 128, output: fatal: ")) << s.error().Message();
}

TEST_F(ManagerTest, MainWorktreeIsToldFromSessions) {
  session::Manager manager = session::NewManager(repo.path());
  repo.Git({"worktree", "add", "-q", "-b", "feature/main", store("main")});
  // A session named "main" (made by hand) shares the main session's name, not its folder.
  EXPECT_TRUE(manager.IsMainWorktree(repo.path()));
  EXPECT_TRUE(manager.IsMainWorktree(repo.path() + "/"));
  EXPECT_FALSE(manager.IsMainWorktree(store("main")));
  EXPECT_TRUE(session::NewManager(store("main")).IsMainWorktree(repo.path()));
}

TEST_F(ManagerTest, RebaseIsRefusedOverChangesToTrackedFiles) {
  session::Manager manager = session::NewManager(repo.path());
  struct Case {
    const char* name;
    std::function<void()> change;
    bool refused;
  };
  const Case cases[] = {
      {"clean", [] {}, false},
      // git rebases over untracked files; only ones in the way stop it, and it says so.
      {"untracked file", [&] { repo.Write("new.txt", "n\n"); }, false},
      {"edited file", [&] { repo.Write("README.md", "edited\n"); }, true},
      {"staged file", [&] { repo.Write("new.txt", "n\n"); repo.Git({"add", "new.txt"}); }, true},
      {"edited, but git stashes around a rebase",
       [&] {
         repo.Write("README.md", "edited\n");
         repo.Git({"config", "rebase.autoStash", "true"});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    errors::Status s = manager.CheckCleanForRebase();
    EXPECT_EQ(!s.ok(), c.refused);
    if (!s.ok()) {
      EXPECT_EQ(s.error().Message(), "uncommitted changes: " + repo.path());
      EXPECT_TRUE(errors::IsUncommittedChanges(s.error()));
    }
    repo.Git({"reset", "-q", "--hard"});
    repo.Git({"clean", "-q", "-fd"});
    env.Run({"git", "config", "--unset-all", "rebase.autoStash"}, repo.path());
  }
}

}  // namespace
