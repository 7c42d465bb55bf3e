// The checkout command: an existing local branch opened as a new session.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/fixtures.h"

namespace {

using testing_support::HasBranch;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::TestEnv;

namespace fs = std::filesystem;

std::string checkedOut(const TestEnv& env, const std::string& slug, const std::string& branch) {
  return "✓ Checked out session: " + slug + "\nBranch: " + branch + "\nLocation: ~/.tandrel/worktrees/shop/" + slug +
         "\n\ncd " + StorePath(env, "shop", slug) + "\n";
}

class Checkout : public testing_support::RepoTest {
 protected:
  Checkout() : RepoTest("shop") { env.Set("TANDREL_SHELL_WRAPPER", "1"); }
};

TEST_F(Checkout, OpensTheBranchKeepingItsNameAndSluggingTheFolder) {
  repo.Git({"branch", "Feature/Login_Page"});
  auto r = env.Tandrel({"checkout", " Feature/Login_Page\t"}, repo.path());
  EXPECT_EQ(r.out, checkedOut(env, "feature-login-page", "Feature/Login_Page"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, StorePath(env, "shop", "feature-login-page")),
            "Feature/Login_Page");
}

TEST_F(Checkout, FromASubfolderOrAnotherSessionLandsInTheRepositoryStore) {
  repo.Git({"branch", "one"});
  repo.Git({"branch", "two"});
  fs::create_directories(repo.path() + "/docs/api");
  auto r = env.Tandrel({"checkout", "one"}, repo.path() + "/docs/api");
  EXPECT_EQ(r.out, checkedOut(env, "one", "one"));
  r = env.Tandrel({"checkout", "two"}, StorePath(env, "shop", "one"));
  EXPECT_EQ(r.out, checkedOut(env, "two", "two"));
}

TEST_F(Checkout, RefusalsPrintErrorAndTip) {
  struct Case {
    std::string arg, out;
  };
  const std::vector<Case> cases = {
      {"nope", "✗ branch not found: nope\n  Tip: Use 'git branch -a' to see available branches\n"},
      {"main",
       "✗ already on branch: main\n  Tip: Switch to main/master branch first, or use a different description\n"},
      {" main ",
       "✗ already on branch: main\n  Tip: Switch to main/master branch first, or use a different description\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto r = env.Tandrel({"checkout", c.arg}, repo.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
}

TEST_F(Checkout, RemoteOnlyBranchIsNotFound) {
  TempDir remote;
  std::string origin = remote / "origin.git";
  env.Git(remote.path(), {"init", "-q", "--bare", origin});
  repo.Git({"remote", "add", "origin", origin});
  repo.Git({"push", "-q", "origin", "main:remote-only"});
  repo.Git({"fetch", "-q", "origin"});
  ASSERT_NE(repo.Git({"branch", "-r"}).find("origin/remote-only"), std::string::npos);

  auto r = env.Tandrel({"checkout", "remote-only"}, repo.path());
  EXPECT_EQ(r.out, "✗ branch not found: remote-only\n  Tip: Use 'git branch -a' to see available branches\n");
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
  EXPECT_FALSE(HasBranch(repo, "remote-only"));
}

TEST_F(Checkout, SameBranchTwiceFindsTheFolder) {
  repo.Git({"branch", "bugfix"});
  auto r = env.Tandrel({"checkout", "bugfix"}, repo.path());
  ASSERT_EQ(r.out, checkedOut(env, "bugfix", "bugfix"));
  r = env.Tandrel({"checkout", "bugfix"}, repo.path());
  EXPECT_EQ(r.out, "✗ worktree already exists: " + StorePath(env, "shop", "bugfix") +
                       "\n  Tip: Use a different description or remove the existing directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Checkout, BranchWithoutLettersOrDigitsIsRefused) {
  repo.Git({"branch", "_"});
  auto r = env.Tandrel({"checkout", "_"}, repo.path());
  EXPECT_EQ(r.out, "✗ Branch name must contain at least one letter or digit (a-z, 0-9): _\n");
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
}

// A session named main could never be told apart from the main session, nor removed.
TEST_F(Checkout, BranchWhoseSessionWouldBeNamedMainIsRefused) {
  repo.Git({"branch", "-m", "main", "master"});
  for (const std::string branch : {"main", "Main", "_main_"}) {
    SCOPED_TRACE(branch);
    repo.Git({"branch", branch});
    auto r = env.Tandrel({"checkout", branch}, repo.path());
    EXPECT_EQ(r.out, "✗ session name main is reserved for the main session\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
  EXPECT_EQ(repo.Git({"worktree", "list", "--porcelain"}).find(".tandrel"), std::string::npos);
}

}  // namespace
