// A worktree's own git folder read from its .git, checked against git's own answer for
// each way a repository is laid out, and refused wherever only git can tell.
#include "git/own_git_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

using OwnGitDirTest = testing_support::InProcessRepoTest;

std::string canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }

TEST_F(OwnGitDirTest, AsGitFindsItOrNotAtAll) {
  std::string linked = scratch / "linked";
  repo.Git({"worktree", "add", "-q", "-b", "linked", linked});
  // A .git file that names its folder relative to the worktree.
  std::string relative = scratch / "relative";
  repo.Git({"worktree", "add", "-q", "-b", "relative", relative});
  std::string relativeGitDir = repo.Git({"rev-parse", "--absolute-git-dir"}, relative);
  testing_support::WriteFile(relative + "/.git",
                             "gitdir: " + fs::relative(relativeGitDir, relative).string() + "\n");
  // The repository's folder kept apart from its files.
  std::string separate = scratch / "separate";
  env.Git(scratch.path(), {"init", "-q", "--separate-git-dir=" + (scratch / "separate.git"), separate});

  for (const std::string& worktree : {repo.path(), linked, relative, separate}) {
    SCOPED_TRACE(worktree);
    std::string got = git::ReadOwnGitDir(worktree);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(canonical(got), canonical(repo.Git({"rev-parse", "--absolute-git-dir"}, worktree)));
  }

  // Where only git can tell, or nothing can.
  std::string moved = scratch / "moved";
  repo.Git({"worktree", "add", "-q", "-b", "moved", moved});
  testing_support::WriteFile(moved + "/.git", "gitdir: " + (scratch / "gone") + "\n");
  std::string notALink = scratch / "not-a-link";
  fs::create_directories(notALink);
  testing_support::WriteFile(notALink + "/.git", "ref: refs/heads/main\n");
  std::string plain = scratch / "plain";
  fs::create_directories(plain);
  for (const std::string& worktree : {moved, notALink, plain}) {
    SCOPED_TRACE(worktree);
    EXPECT_EQ(git::ReadOwnGitDir(worktree), "");
  }
  // git follows these instead of the .git it finds.
  for (const char* name : {"GIT_DIR", "GIT_COMMON_DIR"}) {
    SCOPED_TRACE(name);
    testing_support::ScopedEnv vars;
    vars.Set(name, repo.path() + "/.git");
    EXPECT_EQ(git::ReadOwnGitDir(linked), "");
  }
}

// A command left halfway in a linked worktree is told from its own git folder, as git
// tells it; the main worktree's stays clear.
TEST_F(OwnGitDirTest, OperationInTheWorktreesOwnFolder) {
  std::string linked = scratch / "linked";
  repo.Git({"worktree", "add", "-q", "-b", "topic", linked});
  repo.Write("README.md", "topic\n", linked);
  repo.Commit("topic edit", linked);
  repo.Write("README.md", "main\n");
  repo.Commit("main edit");
  auto r = env.Run({"git", "merge", "main"}, linked);
  ASSERT_NE(r.status, 0) << r.out << r.err;

  EXPECT_EQ(git::OperationInGitDir(git::ReadOwnGitDir(linked)), git::Operation::Merge);
  EXPECT_EQ(git::GetOperationInProgress(linked).value(), git::Operation::Merge);
  EXPECT_EQ(git::OperationInGitDir(git::ReadOwnGitDir(repo.path())), git::Operation::None);
}

}  // namespace
