// Repository queries against a real git: the main folder from every kind of place,
// branch and change queries, commit counts, and exactly which git runs they make.
#include "git/repository.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using testing_support::GitRecorder;
using testing_support::InProcessHome;
using testing_support::Repo;
using testing_support::TempDir;
using testing_support::TestEnv;

class RepositoryTest : public ::testing::Test {
 protected:
  TestEnv env;
  InProcessHome home{env};
  Repo repo{env};
  TempDir scratch;
};

TEST_F(RepositoryTest, MainRepoPathAtTheTopAsksForTheToplevel) {
  GitRecorder git;
  auto got = git::GetMainRepoPath(repo.path());
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, repo.path());
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-common-dir", "rev-parse --show-toplevel"}));
}

TEST_F(RepositoryTest, MainRepoPathFromALinkedWorktreeIsOneRun) {
  std::string wt = scratch / "linked";
  repo.Git({"worktree", "add", "-q", "-b", "side", wt});
  GitRecorder git;
  auto got = git::GetMainRepoPath(wt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, repo.path());
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-common-dir"}));
}

TEST_F(RepositoryTest, MainRepoPathFromASubfolderIsRelativeUntilResolved) {
  std::string sub = repo.path() + "/a/b";
  std::filesystem::create_directories(sub);
  auto lexical = git::GetMainRepoPath(sub);
  ASSERT_TRUE(lexical.ok());
  EXPECT_EQ(*lexical, "../..");
  auto resolved = git::ResolveMainRepoPath(sub);
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(*resolved, repo.path());
  // Absolute answers are left alone.
  resolved = git::ResolveMainRepoPath(repo.path());
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(*resolved, repo.path());
}

TEST_F(RepositoryTest, MainRepoPathOfABareRepositorysWorktree) {
  std::string bare = scratch / "proj.git";
  env.Git(scratch.path(), {"clone", "-q", "--bare", repo.path(), bare});
  std::string wt = scratch / "wt";
  env.Git(bare, {"worktree", "add", "-q", wt, "main"});
  auto got = git::GetMainRepoPath(wt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, scratch.path());
}

TEST_F(RepositoryTest, CommonFolderNotNamedDotGitFallsBackToTheToplevel) {
  std::string bare = scratch / "plain";
  env.Git(scratch.path(), {"clone", "-q", "--bare", repo.path(), bare});
  std::string wt = scratch / "wt";
  env.Git(bare, {"worktree", "add", "-q", wt, "main"});
  auto got = git::GetMainRepoPath(wt);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, wt);
  // In the bare repository itself there is no toplevel: that run's error comes back.
  got = git::GetMainRepoPath(bare);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "exit status 128");
}

TEST_F(RepositoryTest, OutsideARepository) {
  GitRecorder git;
  auto main = git::GetMainRepoPath(scratch.path());
  ASSERT_FALSE(main.ok());
  EXPECT_EQ(main.error().Message(), "exit status 128");
  auto branch = git::GetCurrentBranch(scratch.path());
  ASSERT_FALSE(branch.ok());
  EXPECT_EQ(branch.error().Message(), "exit status 128");
  EXPECT_FALSE(git::HasUncommittedChanges(scratch.path()));
  EXPECT_FALSE(git::IsGitRepository(scratch.path()));
  auto diff = git::GetCommitCountDifference(scratch.path(), "main");
  ASSERT_FALSE(diff.ok());
  EXPECT_EQ(diff.error().Message(), "exit status 128");
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-common-dir", "branch --show-current",
                                                  "status --porcelain", "rev-parse --git-dir",
                                                  "rev-list --count --end-of-options refs/heads/main..HEAD --"}));
}

TEST_F(RepositoryTest, IsGitRepository) {
  GitRecorder git;
  EXPECT_TRUE(git::IsGitRepository(repo.path()));
  // A file or folder named .git is enough; git is not asked.
  testing_support::WriteFile(scratch / "file/.git", "gitdir: nowhere\n");
  EXPECT_TRUE(git::IsGitRepository(scratch / "file"));
  EXPECT_EQ(git.Take(), std::vector<std::string>{});
  // Below the top there is no .git entry: git answers.
  std::filesystem::create_directories(repo.path() + "/sub");
  EXPECT_TRUE(git::IsGitRepository(repo.path() + "/sub"));
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-parse --git-dir"}));
}

TEST_F(RepositoryTest, CurrentBranchAndChanges) {
  auto branch = git::GetCurrentBranch(repo.path());
  ASSERT_TRUE(branch.ok());
  EXPECT_EQ(*branch, "main");
  EXPECT_FALSE(git::HasUncommittedChanges(repo.path()));
  repo.Write("new.txt", "untracked\n");
  EXPECT_TRUE(git::HasUncommittedChanges(repo.path()));

  repo.Git({"checkout", "-q", "--detach"});
  branch = git::GetCurrentBranch(repo.path());
  ASSERT_TRUE(branch.ok());
  EXPECT_EQ(*branch, "");
}

TEST_F(RepositoryTest, CommitCountDifference) {
  repo.Git({"branch", "start"});
  repo.Git({"branch", "base"});
  for (int i = 0; i < 5; ++i) {
    repo.Write("base.txt", std::to_string(i));
    repo.Commit("base " + std::to_string(i));
  }
  repo.Git({"branch", "-f", "tip", "main"});
  repo.Git({"checkout", "-q", "base"});
  // HEAD (base) is 5 behind tip; give it 3 of its own.
  for (int i = 0; i < 3; ++i) {
    repo.Write("side.txt", std::to_string(i));
    repo.Commit("side " + std::to_string(i));
  }
  GitRecorder git;
  auto diff = git::GetCommitCountDifference(repo.path(), "tip");
  ASSERT_TRUE(diff.ok());
  EXPECT_EQ(*diff, -2);
  EXPECT_EQ(git.Take(), (std::vector<std::string>{"rev-list --count --end-of-options refs/heads/tip..HEAD --",
                                                  "rev-list --count --end-of-options HEAD..refs/heads/tip --"}));

  diff = git::GetCommitCountDifference(repo.path(), "start");
  ASSERT_TRUE(diff.ok());
  EXPECT_EQ(*diff, 3);
  // HEAD is the very commit of the base branch.
  diff = git::GetCommitCountDifference(repo.path(), "base");
  ASSERT_TRUE(diff.ok());
  EXPECT_EQ(*diff, 0);

  diff = git::GetCommitCountDifference(repo.path(), "no-such-branch");
  ASSERT_FALSE(diff.ok());
  EXPECT_EQ(diff.error().Message(), "exit status 128");
  EXPECT_EQ(git.Take().size(), 5u);  // the unknown base stops after its first run
}

}  // namespace
