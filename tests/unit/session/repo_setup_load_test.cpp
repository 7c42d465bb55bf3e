// The repository's setup files read together: whose commands are whose (a local file
// that git tracks is the project's), the copy patterns in order, and nothing read, no git
// run made, when no file is there.
#include <gtest/gtest.h>

#include "session/manager.h"
#include "support/fixtures.h"

namespace {

using Texts = std::vector<std::string>;

class LoadRepoSetup : public testing_support::InProcessRepoTest {};

TEST_F(LoadRepoSetup, WhoseCommandsAreWhose) {
  {
    testing_support::GitRecorder git;
    session::Manager manager = session::NewManager(repo.path());
    auto none = manager.LoadRepoSetup();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->Present);
    EXPECT_EQ(git.Take(), Texts{"worktree list --porcelain -z"});
  }

  repo.Write(".tandrel.yaml", "copy: [.env]\nsetup: [npm ci]\nteardown: [make clean]\n");
  repo.Write(".worktreeinclude", "node_modules/\n");
  repo.Write(".tandrel.local.yaml", "copy: [\"!.env.test\"]\nsetup: [make dev]\n");
  auto untracked = session::NewManager(repo.path()).LoadRepoSetup();
  ASSERT_TRUE(untracked.ok()) << untracked.error().Message();
  EXPECT_TRUE(untracked->Present);
  EXPECT_EQ(untracked->Copy, (Texts{".env", "node_modules/", "!.env.test"}));
  EXPECT_EQ(untracked->ProjectSetup, Texts{"npm ci"});
  EXPECT_EQ(untracked->ProjectTeardown, Texts{"make clean"});
  EXPECT_EQ(untracked->ProjectSource, ".tandrel.yaml");
  EXPECT_EQ(untracked->LocalSetup, Texts{"make dev"});

  repo.Git({"add", ".tandrel.local.yaml"});
  repo.Commit("a local file that came with the project");
  auto tracked = session::NewManager(repo.path()).LoadRepoSetup();
  ASSERT_TRUE(tracked.ok()) << tracked.error().Message();
  EXPECT_EQ(tracked->ProjectSetup, (Texts{"npm ci", "make dev"}));
  EXPECT_EQ(tracked->ProjectSource, ".tandrel.yaml and .tandrel.local.yaml");
  EXPECT_TRUE(tracked->LocalSetup.empty());

  // Read from the main worktree, also from a session.
  std::string session = NewSession("one");
  auto fromSession = session::NewManager(session).LoadRepoSetup();
  ASSERT_TRUE(fromSession.ok());
  EXPECT_EQ(fromSession->Copy, tracked->Copy);
}

}  // namespace
