// The session manager against a real git with a temporary HOME: creating, opening,
// listing, removing and rebasing sessions, the order of its checks, exactly which git
// runs it makes, and what is left behind when a step fails.
#include "session/manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/fixtures.h"

namespace {

using testing_support::GitRecorder;
using Runs = std::vector<std::string>;

namespace fs = std::filesystem;

// Fixture for the tests that need a real repository. Its base supplies repo, env and scratch, and
// the two helpers fix the repository name "proj" and the repository asked, so a test names just a
// slug or a branch.
class ManagerTest : public testing_support::InProcessRepoTest {
 protected:
  // An empty slug gives the store folder of "proj" itself rather than a session in it; the tests
  // on a description without a slug and on a failed worktree step rely on that.
  std::string store(const std::string& slug = "") const { return testing_support::StorePath(env, "proj", slug); }
  bool hasBranch(const std::string& name) const { return testing_support::HasBranch(repo, name); }
};

TEST_F(ManagerTest, CreateSessionFromADescription) {
  // The recorder starts before the manager is built, so that a git run made while building it
  // would show. Take hands over the runs since the last Take and empties the record, so each
  // expectation covers one stretch of the test.
  GitRecorder git;
  session::Manager manager = session::NewManager(repo.path());
  EXPECT_EQ(git.Take(), Runs{});  // nothing is asked before a command needs it
  EXPECT_EQ(manager.RepoName().value(), "proj");
  EXPECT_EQ(manager.Config().Branch.Prefix, "feature/");
  // The name and the settings together cost a single run: the name comes from the worktree list,
  // and the prefix needs no git at all.
  EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));

  // The slug of "Add login page" is "add-login-page". The branch gets the prefix in front of it,
  // "feature/add-login-page", while the folder in the store carries the slug alone.
  auto made = manager.CreateSession("Add login page");
  ASSERT_TRUE(made.ok());
  std::string path = store("add-login-page");
  EXPECT_EQ(*made, (session::SessionInfo{"add-login-page", "feature/add-login-page", path}));
  // The two questions come before the two changes, and the branch is made before the worktree that
  // checks it out. The worktree list is missing here because RepoName has already read it; a
  // manager that has not been asked yet reads it between the questions and the changes.
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current",
                              "rev-parse --verify --end-of-options refs/heads/feature/add-login-page",
                              "branch --end-of-options feature/add-login-page",
                              "worktree add --end-of-options " + path + " feature/add-login-page"}));
  // Git runs made through the fixture do not reach the recorder: the next Take expects nothing but
  // the manager's own list run.
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, path), "feature/add-login-page");

  // The list read before the creation no longer holds, as it lacks the new worktree. The manager
  // therefore asks git again here, and the second ListSessions below is answered from that new
  // list.
  auto sessions = manager.ListSessions();
  ASSERT_TRUE(sessions.ok());
  EXPECT_EQ(*sessions, (std::vector<session::SessionInfo>{{"main", "main", repo.path()},
                                                          {"add-login-page", "feature/add-login-page", path}}));
  EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));
  // Asked once for the command.
  ASSERT_TRUE(manager.ListSessions().ok());
  EXPECT_EQ(git.Take(), Runs{});
}

// The settings file is written before the manager exists. Its "wip/" takes the place of "feature/"
// in the branch name, and the folder stays "try-it", since the prefix plays no part in it.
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
  auto s = manager.CreateSession("X");
  // Description "X" gives slug "x" and so branch "feature/x", the one checked out above. The
  // single recorded run shows that creation stops at this check, before it asks whether the branch
  // exists.
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "already on branch: feature/x");
  EXPECT_TRUE(errors::IsAlreadyOnBranch(s.error()));
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current"}));

  // Away from feature/x the first check passes, and the same branch name now fails the second one.
  // "x" and "X" lead to the same slug.
  repo.Git({"checkout", "-q", "main"});
  s = manager.CreateSession("x");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "branch already exists: feature/x");
  EXPECT_TRUE(errors::IsBranchExists(s.error()));
  EXPECT_EQ(errors::ErrorHint(s.error()), "Use 'git branch -D <branch>' to delete it first");

  // Anything at the session folder, even a plain file, stops it before any branch is made.
  testing_support::WriteFile(store("taken"), "");
  // Drops the runs of the attempt above, so that the list checked below belongs to "Taken" alone.
  git.Take();
  s = manager.CreateSession("Taken");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "worktree already exists: " + store("taken"));
  EXPECT_TRUE(errors::IsWorktreeExists(s.error()));
  // The main folder is asked for only when the session's folder is needed.
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current", "rev-parse --verify --end-of-options refs/heads/feature/taken",
                              "worktree list --porcelain -z"}));
  EXPECT_FALSE(hasBranch("feature/taken"));
}

TEST_F(ManagerTest, DescriptionWithoutSlugUsesTheStoreFolderItself) {
  // A description of signs alone leaves an empty slug: the branch becomes the bare "feature/" and
  // the session folder is the store folder. The two calls differ in what is on disk by then, not
  // in how their text is read.
  session::Manager manager = session::NewManager(repo.path());
  // Before the store folder exists, git refuses the bare prefix as a branch name.
  auto s = manager.CreateSession("!!!");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(),
            "failed to create branch: exit status 128, output: fatal: 'feature/' is not a valid branch name\n");
  // The store folder was made first and stays; now it is in the way.
  s = manager.CreateSession("???");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "worktree already exists: " + store());
}

TEST_F(ManagerTest, WithoutAHomeFolder) {
  // With HOME unset the store has no place, so creation must fail. The last check makes sure it
  // does so before a branch is made, as nothing would take that branch back.
  testing_support::ScopedEnv vars;
  vars.Set("HOME", std::nullopt);
  session::Manager manager = session::NewManager(repo.path());
  auto s = manager.CreateSession("no home");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "failed to get home directory: $HOME is not defined");
  EXPECT_FALSE(hasBranch("feature/no-home"));
}

TEST_F(ManagerTest, FailedWorktreeStepTakesTheBranchBack) {
  session::Manager manager = session::NewManager(repo.path());
  // The text given to the recorder picks the git run to refuse: it fails with "refused by test"
  // but is still recorded. The steps before it run for real, so there is a real branch to take
  // back.
  GitRecorder git("worktree add");
  auto s = manager.CreateSession("Doomed");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "failed to create worktree: exit status 128, output: fatal: refused by test\n");
  // The last run is the undo. The plain "-d" is enough, because the new branch still points at the
  // commit it was made from and so holds no work of its own. The store folder made on the way is
  // left in place.
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current", "rev-parse --verify --end-of-options refs/heads/feature/doomed",
                              "worktree list --porcelain -z", "branch --end-of-options feature/doomed",
                              "worktree add --end-of-options " + store("doomed") + " feature/doomed",
                              "branch -d --end-of-options feature/doomed"}));
  EXPECT_FALSE(hasBranch("feature/doomed"));
  EXPECT_TRUE(fs::is_directory(store()));
}

// A session made from within another one. The commit below puts "first" one ahead of main, so that
// the start of the new branch tells which folder it was taken from.
TEST_F(ManagerTest, SessionFromInsideAnotherSession) {
  ASSERT_TRUE(session::NewManager(repo.path()).CreateSession("first").ok());
  std::string first = store("first");
  repo.Write("first.txt", "work\n", first);
  repo.Commit("work in first", first);
  std::string firstHead = repo.Git({"rev-parse", "HEAD"}, first);

  GitRecorder git;
  session::Manager inner = session::NewManager(first);
  EXPECT_EQ(inner.RepoName().value(), "proj");
  EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));
  ASSERT_TRUE(inner.CreateSession("second").ok());
  // The new branch starts at the commit checked out where the command runs, here the tip of
  // "first", and not at main's. Its folder still lies beside "first" in the store, not inside it.
  EXPECT_EQ(repo.Git({"rev-parse", "feature/second"}), firstHead);
  EXPECT_TRUE(fs::is_directory(store("second")));

  // A new manager in the main folder must see the same sessions: the main one first, then "first"
  // and "second".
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
  EXPECT_EQ(manager.RepoName().value(), "proj");
  ASSERT_TRUE(manager.CreateSession("from below").ok());
  EXPECT_TRUE(fs::is_directory(store("from-below")));
  // This is the path that would result if the repository's name were lost from the store path.
  // From src/deep the name still has to be "proj", taken from the main folder and not from the
  // folder the command runs in.
  EXPECT_FALSE(fs::exists(env.home() + "/.tandrel/worktrees/from-below"));

  auto sessions = session::NewManager(repo.path()).ListSessions();
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions->size(), 2u);
  EXPECT_EQ((*sessions)[1], (session::SessionInfo{"from-below", "feature/from-below", store("from-below")}));
}

// Whatever a command asks first, git's failure there is told as "no repository" once git
// itself says there is none.
TEST_F(ManagerTest, OutsideARepository) {
  GitRecorder git;
  session::Manager manager = session::NewManager(scratch.path());
  auto main = manager.MainRepoPath();
  ASSERT_FALSE(main.ok());
  EXPECT_TRUE(errors::IsNotInRepository(main.error()));
  // The list run fails first, and the second run then settles why. Its "safe.directory=*" keeps
  // git from refusing a repository that belongs to another user, so such a refusal is not mistaken
  // for there being no repository.
  EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z", "-c safe.directory=* rev-parse --git-dir"}));
  auto sessions = manager.ListSessions();
  ASSERT_FALSE(sessions.ok());
  EXPECT_TRUE(errors::IsNotInRepository(sessions.error()));
  auto branch = manager.GetCurrentBranch();
  ASSERT_FALSE(branch.ok());
  EXPECT_TRUE(errors::IsNotInRepository(branch.error()));
  // git was asked once whether there is a repository at all, and the list once.
  EXPECT_EQ(git.Take(), (Runs{"branch --show-current"}));
}

TEST_F(ManagerTest, OutsideRepositoryOnlyWhenGitSaysSo) {
  std::string sub = repo.path() + "/sub";
  fs::create_directories(sub);
  // From the top folder and from a subfolder alike, the list succeeds and the second question,
  // whether there is a repository at all, is not put to git.
  for (const std::string& dir : {repo.path(), sub}) {
    SCOPED_TRACE(dir);
    GitRecorder git;
    session::Manager manager = session::NewManager(dir);
    EXPECT_EQ(manager.MainRepoPath().value(), repo.path());
    EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));
  }
  // A git that cannot be started has not answered; its own failure is the one to show.
  testing_support::ScopedEnv noGit;
  // PATH now holds just the scratch folder, where no git lies, so the program cannot be started.
  // The folder is outside a repository too, yet that must not be claimed without git's answer.
  noGit.Set("PATH", scratch.path());
  session::Manager manager = session::NewManager(scratch.path());
  auto sessions = manager.ListSessions();
  ASSERT_FALSE(sessions.ok());
  EXPECT_FALSE(errors::IsNotInRepository(sessions.error()));
  EXPECT_EQ(sessions.error().Message(), "failed to list worktrees: exec: \"git\": executable file not found in $PATH");
}

// The commands that list sessions take the main folder from the list's first entry; the
// answer is the one git's common folder gives, from wherever the command runs.
TEST_F(ManagerTest, MainFolderFromTheWorktreeList) {
  std::string sub = repo.path() + "/src/deep";
  fs::create_directories(sub);
  ASSERT_TRUE(session::NewManager(repo.path()).CreateSession("first").ok());
  // This worktree lies outside the store, so it does not count as a session. That is why the list
  // below has two entries, main and "first", though git knows three worktrees.
  std::string linked = scratch / "linked";
  repo.Git({"worktree", "add", "-q", "-b", "elsewhere", linked});
  // The main worktree on a feature branch of its own.
  repo.Git({"checkout", "-q", "-b", "feature/in-main"});
  for (const std::string& dir : {repo.path(), sub, store("first"), linked}) {
    SCOPED_TRACE(dir);
    GitRecorder git;
    session::Manager manager = session::NewManager(dir);
    auto sessions = manager.ListSessions();
    ASSERT_TRUE(sessions.ok());
    ASSERT_EQ(sessions->size(), 2u);
    // The main session is called "main" by its place, not by its branch, which is feature/in-main
    // here.
    EXPECT_EQ((*sessions)[0], (session::SessionInfo{"main", "feature/in-main", repo.path()}));
    EXPECT_EQ(manager.MainRepoPath().value(), repo.path());
    EXPECT_TRUE(manager.IsMainWorktree(repo.path()));
    EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));
    // A manager whose first question is the main folder must give the same answer as one that has
    // listed sessions before.
    EXPECT_EQ(manager.MainRepoPath().value(), session::NewManager(dir).MainRepoPath().value());
  }
}

// A bare repository heads the worktree list: it is the folder repository-wide git runs
// go to, it names the store folder, and it has no main session; the worktree beside it
// is none either.
TEST_F(ManagerTest, MainFolderOfABareRepositorysWorktree) {
  std::string bare = scratch / "shop.git";
  env.Git(scratch.path(), {"clone", "-q", "--bare", repo.path(), bare});
  std::string wt = scratch / "wt";
  env.Git(bare, {"worktree", "add", "-q", wt, "main"});
  // The same answers are wanted from the worktree and from the bare repository itself. The store
  // name is the bare folder's name without its ending: "shop.git" gives "shop".
  for (const std::string& dir : {wt, bare}) {
    SCOPED_TRACE(dir);
    GitRecorder git;
    session::Manager manager = session::NewManager(dir);
    EXPECT_EQ(manager.ListSessions().value(), std::vector<session::SessionInfo>{});
    EXPECT_EQ(manager.MainRepoPath().value(), bare);
    EXPECT_EQ(manager.RepoName().value(), "shop");
    EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z"}));
  }
  auto made = session::NewManager(wt).CreateSession("Side work");
  ASSERT_TRUE(made.ok()) << made.error().Message();
  EXPECT_EQ(made->Path, testing_support::StorePath(env, "shop", "side-work"));
  // Seen from the bare repository, the list holds the new session alone. The bare folder and the
  // hand-made worktree in scratch are both left out, so no entry called "main" comes first.
  EXPECT_EQ(session::NewManager(bare).ListSessions().value(),
            (std::vector<session::SessionInfo>{{"side-work", "feature/side-work", made->Path}}));
}

TEST_F(ManagerTest, CheckoutSession) {
  repo.Git({"branch", "feature/login-page"});
  session::Manager manager = session::NewManager(repo.path());
  GitRecorder git;
  auto opened = manager.CheckoutSession("feature/login-page");
  ASSERT_TRUE(opened.ok());
  // For an existing branch the slug is made from the whole name, prefix included:
  // "feature/login-page" becomes "feature-login-page". CreateSession would have named the folder
  // "login-page".
  std::string path = store("feature-login-page");
  EXPECT_EQ(*opened, (session::SessionInfo{"feature-login-page", "feature/login-page", path}));
  // Here the branch must exist, so that is asked first, before the current branch; CreateSession
  // asks in the opposite order. No run makes a branch, and the worktree is added for the one
  // found.
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --verify --end-of-options refs/heads/feature/login-page",
                              "branch --show-current", "worktree list --porcelain -z",
                              "worktree add --end-of-options " + path + " feature/login-page"}));
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, path), "feature/login-page");

  auto s = manager.CheckoutSession("main");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "already on branch: main");
  EXPECT_TRUE(errors::IsAlreadyOnBranch(s.error()));

  // Checked out elsewhere: told from the worktree list before anything is made.
  repo.Git({"worktree", "add", "-q", "-b", "busy", scratch / "busy"});
  git.Take();
  s = manager.CheckoutSession("busy");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "branch already checked out: busy");
  EXPECT_TRUE(errors::IsBranchCheckedOut(s.error()));
  EXPECT_FALSE(fs::exists(store("busy")));
  // The list is read anew although the first checkout had read it already. The old one would not
  // hold the "busy" worktree, and the clash would go unnoticed until git refused the worktree.
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --verify --end-of-options refs/heads/busy", "branch --show-current",
                              "worktree list --porcelain -z"}));
}

TEST_F(ManagerTest, CheckoutOfABranchOnlyOnARemote) {
  repo.Git({"branch", "remote-only"});
  std::string clone = scratch / "clone";
  // A clone gets a local branch for the checked out one, main, and "remote-only" stays a
  // remote-tracking branch. The manager looks under refs/heads/ alone, so it stops after one run
  // and makes no local branch from the remote one.
  env.Git(scratch.path(), {"clone", "-q", repo.path(), clone});
  GitRecorder git;
  auto s = session::NewManager(clone).CheckoutSession("remote-only");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "branch not found: remote-only");
  EXPECT_TRUE(errors::IsBranchNotFound(s.error()));
  EXPECT_EQ(errors::ErrorHint(s.error()), "Use 'git branch -a' to see available branches");
  EXPECT_EQ(git.Take(), (Runs{"rev-parse --verify --end-of-options refs/heads/remote-only"}));
}

TEST_F(ManagerTest, RemoveSession) {
  session::Manager manager = session::NewManager(repo.path());
  // All three start at main's commit. "unmerged" then gets one commit more, while "keep" and
  // "merged" stay there, which makes their branches count as merged.
  for (const char* name : {"keep", "merged", "unmerged"}) ASSERT_TRUE(manager.CreateSession(name).ok());
  repo.Write("u.txt", "u\n", store("unmerged"));
  repo.Commit("unmerged work", store("unmerged"));
  // Read before the removal, since the branch that names this commit is gone afterwards.
  std::string tip = repo.Git({"rev-parse", "feature/unmerged"});
  // Before the removal: the list's lock, both folders' repository, the index
  // (submodules, hidden files), the work to save, and the changes once more.
  const std::string common = "rev-parse --path-format=absolute --git-common-dir";
  const Runs checks = {"worktree list --porcelain -z", common, common, "ls-files -s -v -z",
                       "--no-optional-locks status --porcelain --untracked-files=normal --ignore-submodules=all",
                       "--no-optional-locks status --porcelain -z --untracked-files=normal --ignore-submodules=all --no-renames"};
  // Each removal of an existing folder starts with the same checks, the worktree list among them,
  // as the removal before it has changed that list. Only what follows the checks differs between
  // the cases.
  auto plan = [&](Runs after) {
    Runs runs = checks;
    runs.insert(runs.end(), after.begin(), after.end());
    return runs;
  };

  // Merged nowhere: git's state, not its message, decides that the deletion is forced.
  GitRecorder git;
  session::SessionRemoval removal = manager.RemoveSession(store("unmerged"), true, "feature/unmerged");
  ASSERT_TRUE(removal.ok()) << removal.error->Message();
  EXPECT_EQ(removal.StashCommit, "");
  EXPECT_EQ(removal.DeletedBranchCommit, tip);
  // The plain "-d" is tried first and refused. The manager then looks up the branch's commit, its
  // upstream and whether HEAD contains it, and turns to "-D" when these show work merged nowhere.
  // The commit is read while the branch still exists, so it can be handed back.
  EXPECT_EQ(git.Take(), plan({"worktree remove --force --end-of-options " + store("unmerged"),
                              "branch -d --end-of-options feature/unmerged",
                              "rev-parse --verify --quiet refs/heads/feature/unmerged^{commit}",
                              "for-each-ref --format=%(upstream) refs/heads/feature/unmerged",
                              "for-each-ref --merged=HEAD --format=%(refname) refs/heads/feature/unmerged",
                              "branch -D --end-of-options feature/unmerged"}));
  EXPECT_FALSE(hasBranch("feature/unmerged"));
  EXPECT_FALSE(fs::exists(store("unmerged")));

  removal = manager.RemoveSession(store("merged"), true, "feature/merged");
  ASSERT_TRUE(removal.ok());
  // A branch that "-d" accepts loses no commits, so no commit is reported. A filled
  // DeletedBranchCommit thus marks a forced deletion.
  EXPECT_EQ(removal.DeletedBranchCommit, "");
  EXPECT_EQ(git.Take(), plan({"worktree remove --force --end-of-options " + store("merged"),
                              "branch -d --end-of-options feature/merged"}));
  EXPECT_FALSE(hasBranch("feature/merged"));

  // With false as the second argument the branch is kept, although its name is passed, and no
  // branch run follows the removal of the worktree.
  ASSERT_TRUE(manager.RemoveSession(store("keep"), false, "feature/keep").ok());
  EXPECT_TRUE(hasBranch("feature/keep"));
  EXPECT_EQ(git.Take(), plan({"worktree remove --force --end-of-options " + store("keep")}));

  // The folder is gone: nothing to save, and git's refusal stops the removal.
  removal = manager.RemoveSession(store("keep"), true, "feature/keep");
  ASSERT_FALSE(removal.ok());
  EXPECT_EQ(removal.error->Message(),
            "failed to remove worktree: exit status 128: fatal: '" + store("keep") + "' is not a working tree");
  EXPECT_TRUE(hasBranch("feature/keep"));
  // A single run, so none of the checks above were made for a missing folder. The branch step is
  // not reached either, although deletion was asked for.
  EXPECT_EQ(git.Take().size(), 1u);
}

TEST_F(ManagerTest, RemoveSessionStashesUncommittedWorkFirst) {
  session::Manager manager = session::NewManager(repo.path());
  ASSERT_TRUE(manager.CreateSession("s").ok());
  repo.Write("new.txt", "untracked\n", store("s"));
  GitRecorder git;
  session::SessionRemoval removal = manager.RemoveSession(store("s"), false, "feature/s");
  ASSERT_TRUE(removal.ok()) << removal.error->Message();
  // The result names the stash by its commit, which stays valid when later stashes move it down
  // the list.
  EXPECT_EQ(removal.StashCommit, repo.Git({"rev-parse", "refs/stash"}));
  const std::string status = "--no-optional-locks status --porcelain --untracked-files=normal --ignore-submodules=all";
  const std::string common = "rev-parse --path-format=absolute --git-common-dir";
  // refs/stash is read on both sides of the push, which tells a new stash from one that was there
  // before. Status is asked again after it, because the forced removal deletes whatever is still
  // uncommitted in the folder.
  EXPECT_EQ(git.Take(), (Runs{"worktree list --porcelain -z", common, common, "ls-files -s -v -z", status,
                              "rev-parse --verify --quiet refs/stash",
                              "stash push --include-untracked --message tandrel cleanup of " + store("s"),
                              "rev-parse --verify --quiet refs/stash", status,
                              "--no-optional-locks status --porcelain -z --untracked-files=normal --ignore-submodules=all --no-renames",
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
  // The worktree is removed before the branch is tried, so this failure leaves half the work done:
  // the folder is gone and the branch stays. A refusal for this reason does not lead to a forced
  // deletion.
  EXPECT_TRUE(removal.error->Message().starts_with("failed to delete branch: exit status 1, output: error: "))
      << removal.error->Message();
  EXPECT_EQ(removal.DeletedBranchCommit, "");
  EXPECT_FALSE(fs::exists(store("s")));
  EXPECT_TRUE(hasBranch("feature/s"));
}

// The run that lists the commits a rebase replays, up to its range.
const std::string kReplayed =
    "log -z --no-color --no-show-signature --no-ext-diff --no-relative --no-renames --name-status --format=%x01%P "
    "--end-of-options ";

TEST_F(ManagerTest, CommitAndRebaseSession) {
  session::Manager manager = session::NewManager(repo.path());
  auto made = manager.CreateSession("work");
  ASSERT_TRUE(made.ok());
  std::string path = made->Path;
  // The head given here is the commit before the session's work. After the commit is made it is
  // out of date, and the runs below use the new one instead.
  session::WorktreeInfo target{path, made->Branch, repo.Git({"rev-parse", "HEAD"})};

  GitRecorder git;
  errors::Status s = manager.CommitAndRebaseSession(target, "nothing");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "no changes to commit in session");
  EXPECT_EQ(git.Take(), (Runs{"--no-optional-locks status --porcelain"}));

  repo.Write("feature.txt", "feature\n", path);
  ASSERT_TRUE(manager.CommitAndRebaseSession(target, "Add feature").ok());
  std::string sessionHead = repo.Git({"rev-parse", "HEAD"}, path);
  // The first three runs commit in the session. "rev-parse HEAD" then gives the new commit, and
  // the branch of the main folder is rebased onto it, after the two runs that list what differs
  // and which commits would be replayed.
  EXPECT_EQ(git.Take(), (Runs{"--no-optional-locks status --porcelain", "add -A", "commit -m Add feature", "rev-parse HEAD",
                              "diff-tree -r -z --no-renames --name-status --end-of-options HEAD " + sessionHead + " --",
                              kReplayed + sessionHead + "..HEAD --", "rebase --no-autostash --end-of-options " + sessionHead}));
  // main had no commits of its own, so there was nothing to replay and it simply moves forward to
  // the session's commit.
  EXPECT_EQ(repo.Git({"rev-parse", "main"}), sessionHead);
}

TEST_F(ManagerTest, CommitAndRebaseConflictLeavesBothSidesAsTheyWere) {
  session::Manager manager = session::NewManager(repo.path());
  auto made = manager.CreateSession("clash");
  ASSERT_TRUE(made.ok());
  std::string path = made->Path;
  repo.Write("README.md", "main's version\n");
  repo.Commit("main edits readme");
  std::string mainBefore = repo.Git({"rev-parse", "main"});
  repo.Write("README.md", "session's version\n", path);

  // The empty head does no harm, as the commit to rebase onto is asked of git after the commit.
  // Both sides changed README.md, so replaying main's commit on the session's has to conflict.
  errors::Status s = manager.CommitAndRebaseSession({path, made->Branch, ""}, "Session edits readme");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Message(), "rebase aborted due to conflicts: rebase conflict detected, auto-aborted");
  EXPECT_TRUE(errors::IsRebaseConflict(s.error()));
  EXPECT_EQ(repo.Git({"rev-parse", "main"}), mainBefore);
  EXPECT_EQ(repo.Git({"status", "--porcelain"}), "");
  EXPECT_EQ(testing_support::ReadFile(repo.path() + "/README.md"), "main's version\n");
  // The commit in the session was made before the rebase and is not undone with it. The user's
  // work stays on the session's branch, and a second try would find nothing left to commit.
  EXPECT_EQ(repo.Git({"log", "-1", "--format=%s"}, path), "Session edits readme");
}

TEST_F(ManagerTest, RebaseSession) {
  session::Manager manager = session::NewManager(repo.path());
  auto made = manager.CreateSession("base");
  ASSERT_TRUE(made.ok());
  std::string path = made->Path;
  repo.Write("b.txt", "b\n", path);
  repo.Commit("session work", path);

  // The target's branch comes from the worktree list; it is not asked again.
  GitRecorder git;
  // Without a commit step the target is the branch by its full ref name, refs/heads/feature/base,
  // so a tag of the same name cannot be taken for it. The head passed in does not appear in the
  // runs.
  ASSERT_TRUE(manager.RebaseSession({path, "feature/base", repo.Git({"rev-parse", "HEAD"}, path)}).ok());
  EXPECT_EQ(git.Take(),
            (Runs{"diff-tree -r -z --no-renames --name-status --end-of-options HEAD refs/heads/feature/base --",
                  kReplayed + "refs/heads/feature/base..HEAD --",
                  "rebase --no-autostash --end-of-options refs/heads/feature/base"}));
  EXPECT_EQ(repo.Git({"rev-parse", "main"}), repo.Git({"rev-parse", "feature/base"}));

  // A detached worktree has no branch name, and git refuses the rebase.
  repo.Git({"checkout", "-q", "--detach"}, path);
  errors::Status s = manager.RebaseSession({path, "", repo.Git({"rev-parse", "HEAD"}, path)});
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Message().starts_with("rebase failed: exit status 128, output: fatal: ")) << s.error().Message();
}

TEST_F(ManagerTest, MainWorktreeIsToldFromSessions) {
  session::Manager manager = session::NewManager(repo.path());
  repo.Git({"worktree", "add", "-q", "-b", "feature/main", store("main")});
  // A session named "main" (made by hand) shares the main session's name, not its folder.
  EXPECT_TRUE(manager.IsMainWorktree(repo.path()));
  // A slash at the end does not make it another folder.
  EXPECT_TRUE(manager.IsMainWorktree(repo.path() + "/"));
  EXPECT_FALSE(manager.IsMainWorktree(store("main")));
  // The answer concerns the folder asked about, not the one the manager runs in: from inside a
  // session the main folder is still recognised.
  EXPECT_TRUE(session::NewManager(store("main")).IsMainWorktree(repo.path()));
}

TEST_F(ManagerTest, RebaseIsRefusedOverChangesToTrackedFiles) {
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
      // git's stash would come back after the rebase, conflicts and all.
      {"edited, with rebase.autoStash",
       [&] {
         repo.Write("README.md", "edited\n");
         repo.Git({"config", "rebase.autoStash", "true"});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // A new manager for each case, so that no answer can be carried over from the case before.
    session::Manager manager = session::NewManager(repo.path());
    errors::Status s = manager.CheckCleanForRebase();
    EXPECT_EQ(!s.ok(), c.refused);
    if (!s.ok()) {
      EXPECT_EQ(s.error().Message(), "uncommitted changes: " + repo.path());
      EXPECT_TRUE(errors::IsUncommittedChanges(s.error()));
    }
    // The cases share one repository, so each has to leave it as it was: the reset drops staged
    // and edited files, the clean drops untracked ones. The setting is removed through env.Run,
    // whose status is ignored here, because git reports failure when the key was never set.
    repo.Git({"reset", "-q", "--hard"});
    repo.Git({"clean", "-q", "-fd"});
    env.Run({"git", "config", "--unset-all", "rebase.autoStash"}, repo.path());
  }
}

// A command left halfway is read in the listed worktree's own git folder, from a
// subfolder too, without a git run; a worktree whose .git names a folder that is gone is
// asked of git, whose reason is kept.
TEST_F(ManagerTest, UnfinishedCommandsAreReadInTheWorktreesOwnFolder) {
  std::string topic = NewSession("topic");
  std::string moved = NewSession("moved");
  repo.Write("README.md", "topic\n", topic);
  repo.Commit("topic edit", topic);
  repo.Write("README.md", "main\n");
  repo.Commit("main edit");
  // Both branches changed README.md, so the merge must stop with a conflict. The non-zero status
  // confirms that a merge is now left unfinished in topic.
  ASSERT_NE(env.Run({"git", "merge", "main"}, topic).status, 0);
  fs::create_directories(topic + "/sub");
  const std::string gone = scratch / "gone";
  testing_support::WriteFile(moved + "/.git", "gitdir: " + gone + "\n");

  session::Manager manager = session::NewManager(topic + "/sub");
  // Reads the worktree list ahead of the recorder. The checks below need it to find the worktree a
  // folder belongs to, and with it at hand they make no run of their own.
  ASSERT_TRUE(manager.Worktrees().ok());
  GitRecorder git;
  errors::Status here = manager.CheckNoOperationInProgress(topic + "/sub");
  ASSERT_FALSE(here.ok());
  EXPECT_EQ(here.error().Message(), "a merge is in progress in " + topic +
                                        "/sub; run 'git merge --continue' or 'git merge --abort' there first");
  // A merge belongs to the worktree it was started in, so the main folder of the same repository
  // is free to go on.
  EXPECT_TRUE(manager.CheckNoOperationInProgress(repo.path()).ok());
  EXPECT_EQ(git.Take(), Runs{});

  errors::Status unknown = manager.CheckNoOperationInProgress(moved);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().Message(), "failed to check " + moved +
                                           " for an unfinished git command: exit status 128: fatal: not a git "
                                           "repository: " + gone);
  EXPECT_EQ(git.Take().size(), 1u);
}

TEST_F(ManagerTest, CurrentSessionIsTheOneWhoseFolderItIs) {
  std::string fix = NewSession("fix");
  fs::create_directories(fix + "/sub");
  struct Case {
    std::string folder;
    std::optional<session::SessionInfo> want;
  };
  const Case cases[] = {
      {fix, session::SessionInfo{"fix", "feature/fix", fix}},
      {repo.path(), session::SessionInfo{"main", "main", repo.path()}},
      // Inside a session's folder is not the session.
      {fix + "/sub", std::nullopt},
  };
  // No session and no repository are different answers: a subfolder gives an empty value with
  // success, while the scratch folder below gives an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    errors::Result<std::optional<session::SessionInfo>> got = session::NewManager(c.folder).CurrentSession();
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
  errors::Result<std::optional<session::SessionInfo>> outside = session::NewManager(scratch.path()).CurrentSession();
  ASSERT_FALSE(outside.ok());
  EXPECT_TRUE(errors::IsNotInRepository(outside.error()));
}

// Where the shell stands is compared with links resolved, so a session reached through a
// link still counts as the folder being removed.
TEST(ManagerFolder, IsWithinComparesResolvedFolders) {
  testing_support::TempDir tmp;
  fs::create_directories(tmp / "a/b");
  // "ab" begins with the same letters as "a" without lying in it, which would fool a comparison of
  // plain text.
  fs::create_directories(tmp / "ab");
  fs::create_directory_symlink(tmp / "a", tmp / "link");
  EXPECT_TRUE(session::NewManager(tmp / "a").FolderIsWithin(tmp / "a"));
  EXPECT_TRUE(session::NewManager(tmp / "link/b").FolderIsWithin(tmp / "a"));
  // Links are resolved on both sides: "link" stands for "a", so "a/b" lies within it. The two last
  // checks show that a missing folder, on either side, is within nothing.
  EXPECT_TRUE(session::NewManager(tmp / "a/b").FolderIsWithin(tmp / "link"));
  EXPECT_FALSE(session::NewManager(tmp / "a").FolderIsWithin(tmp / "a/b"));
  EXPECT_FALSE(session::NewManager(tmp / "ab").FolderIsWithin(tmp / "a"));
  EXPECT_FALSE(session::NewManager(tmp / "a").FolderIsWithin(tmp / "gone"));
  EXPECT_FALSE(session::NewManager(tmp / "gone").FolderIsWithin(tmp.path()));
}

TEST(ManagerFolder, OtherWorktreesLeaveOutTheFolderAndDetachedOnes) {
  const std::vector<session::WorktreeInfo> worktrees = {
      {"/src/proj", "main", "1"},
      {"/src/proj-a", "feature/a", "2"},
      {"/src/proj-d", "", "3"},
      {"/src/proj-m", "main", "4"},
  };
  session::Manager manager = session::NewManager("/src/proj");
  // The manager's own folder /src/proj is left out, and so is /src/proj-d, which has no branch.
  // /src/proj-m stays although it names the same branch as the manager's folder.
  EXPECT_EQ(manager.OtherWorktrees(worktrees),
            (std::vector<session::WorktreeInfo>{{"/src/proj-a", "feature/a", "2"}, {"/src/proj-m", "main", "4"}}));
  // The second argument leaves out worktrees by branch as well, so "main" now removes /src/proj-m
  // too. From /elsewhere no folder matches, and just the named branch and the detached worktree
  // drop out.
  EXPECT_EQ(manager.OtherWorktrees(worktrees, "main"),
            (std::vector<session::WorktreeInfo>{{"/src/proj-a", "feature/a", "2"}}));
  EXPECT_EQ(session::NewManager("/elsewhere").OtherWorktrees(worktrees, "feature/a"),
            (std::vector<session::WorktreeInfo>{{"/src/proj", "main", "1"}, {"/src/proj-m", "main", "4"}}));
}

TEST(FindWorktree, ByBranchOrFolder) {
  testing_support::ScopedEnv vars;
  vars.Set("HOME", "/home/u");
  const std::string fixPath = "/home/u/.tandrel/worktrees/proj/fix";
  const std::vector<session::WorktreeInfo> worktrees = {
      {"/src/proj", "main", "1"},
      {fixPath, "feature/fix", "2"},
      {"/src/other", "", "3"},
      {"/src/proj-b", "b", "4"},
  };
  struct Case {
    const char* arg;
    std::optional<std::string> wantPath;
  };
  // Relative arguments start from /src/proj, the folder passed in the loop: "../proj-b" becomes
  // "/src/proj-b". A closing slash and "/./" are dropped before comparing, and "~" becomes HOME.
  // Text starting with a slash may also match the end of a folder, as "/worktrees/proj/fix" does.
  const Case cases[] = {
      {"feature/fix", fixPath},
      // A word is a branch, never a folder's tail.
      {"fix", std::nullopt},
      {"main", "/src/proj"},
      {"/src/other", "/src/other"},
      {"/worktrees/proj/fix", fixPath},
      // The first folder that ends with the text wins.
      {"/proj", "/src/proj"},
      {"~/.tandrel/worktrees/proj/fix", fixPath},
      {"~/.tandrel/worktrees/proj/fix/", fixPath},
      {"../proj-b", "/src/proj-b"},
      {"./../other", "/src/other"},
      {".", "/src/proj"},
      {"/src/proj-b/", "/src/proj-b"},
      {"/src/./other", "/src/other"},
      {"../nothing", std::nullopt},
      {"nothing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::optional<session::WorktreeInfo> got = session::FindWorktree(worktrees, c.arg, "/src/proj");
    EXPECT_EQ(got ? std::optional<std::string>(got->Path) : std::nullopt, c.wantPath);
  }

  // Without a home folder "~" names no folder.
  vars.Set("HOME", std::nullopt);
  EXPECT_EQ(session::FindWorktree(worktrees, "~/.tandrel/worktrees/proj/fix/", "/src/proj"), std::nullopt);
}

TEST(WorktreeDisplayName, BranchOrLastElement) {
  EXPECT_EQ(session::WorktreeDisplayName({"/src/proj", "feature/x", "1"}), "feature/x");
  // A detached worktree has no branch to show, so its folder's last element stands in; the closing
  // slash must not turn that into an empty name.
  EXPECT_EQ(session::WorktreeDisplayName({"/src/proj-d/", "", "1"}), "proj-d");
}

}  // namespace
