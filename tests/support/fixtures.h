// Where most tests start: a temporary HOME with a repository, sessions added through
// git, and the same for code that runs git in the test process itself.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/scoped_env.h"
#include "support/sessions.h"

namespace testing_support {

// A temporary HOME and a repository named `repoName` with one commit on main. A plain
// value, for tests that want a fresh one for each case of a loop.
struct RepoSetup {
  explicit RepoSetup(const std::string& repoName = "proj") : repo(env, repoName) {}
  RepoSetup(const RepoSetup&) = delete;
  RepoSetup& operator=(const RepoSetup&) = delete;

  // Adds the session `slug` on the branch feature/<slug> in the worktree store, as the
  // program would name it; returns its folder.
  std::string NewSession(const std::string& slug) const { return AddSession(env, repo, slug, "feature/" + slug); }

  TestEnv env;
  Repo repo;
};

// The same as a test fixture.
class RepoTest : public ::testing::Test, public RepoSetup {
 protected:
  explicit RepoTest(const std::string& repoName = "proj") : RepoSetup(repoName) {}
};

// For code under test that runs git in this process: the process reads the temporary
// HOME (and none of the user's git settings) for the test, and a scratch folder lies
// outside the repository.
class InProcessRepoTest : public RepoTest {
 protected:
  InProcessHome home{env};
  TempDir scratch;
};

}  // namespace testing_support
