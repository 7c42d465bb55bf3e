// The checkout command: an existing local branch opened as a new session (remote branches:
// checkout_remote_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/fixtures.h"

namespace {

using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::TestEnv;

namespace fs = std::filesystem;

// Expects no Tracking line: the branches opened here are local ones that follow nothing.
std::string checkedOut(const TestEnv& env, const std::string& slug, const std::string& branch) {
  return "✓ Checked out session: " + slug + "\nBranch: " + branch + "\nLocation: ~/.tandrel/worktrees/shop/" + slug +
         "\n\ncd " + StorePath(env, "shop", slug) + "\n";
}

// googletest builds a new fixture for each test, so branches and sessions made in one are not
// there in the next.
class Checkout : public testing_support::RepoTest {
 protected:
  Checkout() : RepoTest("shop") { env.Set("TANDREL_SHELL_WRAPPER", "1"); }
};

TEST_F(Checkout, OpensTheBranchKeepingItsNameAndSluggingTheFolder) {
  repo.Git({"branch", "Feature/Login_Page"});
  // The space and the tab around the name are trimmed. For the folder, capitals become small and
  // both / and _ become dashes: Feature/Login_Page gives feature-login-page.
  auto r = env.Tandrel({"checkout", " Feature/Login_Page\t"}, repo.path());
  EXPECT_EQ(r.out, checkedOut(env, "feature-login-page", "Feature/Login_Page"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Git itself is asked, since the branch must keep its capitals and underscore although the
  // folder loses them.
  EXPECT_EQ(repo.Git({"branch", "--show-current"}, StorePath(env, "shop", "feature-login-page")),
            "Feature/Login_Page");
}

TEST_F(Checkout, FromASubfolderOrAnotherSessionLandsInTheRepositoryStore) {
  repo.Git({"branch", "one"});
  repo.Git({"branch", "two"});
  fs::create_directories(repo.path() + "/docs/api");
  auto r = env.Tandrel({"checkout", "one"}, repo.path() + "/docs/api");
  EXPECT_EQ(r.out, checkedOut(env, "one", "one"));
  // Run from inside the first session, yet the new one is placed beside it under shop and not
  // below it.
  r = env.Tandrel({"checkout", "two"}, StorePath(env, "shop", "one"));
  EXPECT_EQ(r.out, checkedOut(env, "two", "two"));
}

TEST_F(Checkout, RefusalsPrintErrorAndTip) {
  struct Case {
    std::string arg, out;
  };
  // This repository has no remotes, so the answer to an unknown name has no tip to fetch. The
  // third case shows that the name is trimmed before it is compared with the current branch.
  const std::vector<Case> cases = {
      {"nope", "✗ branch not found: nope\n  Tip: Use 'git branch -a' to see available branches\n"},
      {"main", "✗ already on branch: main\n  Tip: main is checked out in " + repo.path() + "\n"},
      {" main ", "✗ already on branch: main\n  Tip: main is checked out in " + repo.path() + "\n"},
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

// A branch another worktree holds: where it is checked out, and the session that holds it
// as the way on.
TEST_F(Checkout, BranchCheckedOutElsewhereNamesWhereAndItsSession) {
  repo.Git({"branch", "bugfix"});
  auto r = env.Tandrel({"checkout", "bugfix"}, repo.path());
  ASSERT_EQ(r.out, checkedOut(env, "bugfix", "bugfix"));
  std::string bugfix = StorePath(env, "shop", "bugfix");
  // The session's folder is search while its branch is feature/search, so the two names can be
  // told apart in the tips below.
  std::string search = NewSession("search");
  TempDir outside;
  // A worktree that git made on its own, outside the store.
  repo.Git({"worktree", "add", "-q", "-b", "hotfix", outside / "hotfix"});

  struct Case {
    std::string arg, dir, out;
  };
  // The folder the command runs in decides the wording: bugfix is "already checked out" when asked
  // for from the repository, but "already on branch" from its own session. The tip names the
  // session, not the branch: feature/search leads to switch search.
  const std::vector<Case> cases = {
      {"bugfix", repo.path(),
       "✗ branch already checked out: bugfix\n  Tip: bugfix is checked out in " + bugfix +
           "\n  Or go to its session: tandrel switch bugfix\n"},
      // A session's branch, opened again under another folder name.
      {"feature/search", repo.path(),
       "✗ branch already checked out: feature/search\n  Tip: feature/search is checked out in " + search +
           "\n  Or go to its session: tandrel switch search\n"},
      {"main", bugfix,
       "✗ branch already checked out: main\n  Tip: main is checked out in " + repo.path() +
           "\n  Or go to its session: tandrel switch main\n"},
      // Where the command runs there is no session to go to.
      {"bugfix", bugfix, "✗ already on branch: bugfix\n  Tip: bugfix is checked out in " + bugfix + "\n"},
      // A worktree outside the store is no session.
      {"hotfix", repo.path(),
       "✗ branch already checked out: hotfix\n  Tip: hotfix is checked out in " + outside / "hotfix" + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg + " in " + c.dir);
    r = env.Tandrel({"checkout", c.arg}, c.dir);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
  }
  // The folder that a second checkout of feature/search would have made; its real session is in
  // search.
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "feature-search")));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "hotfix")));
}

TEST_F(Checkout, BranchWithoutLettersOrDigitsIsRefused) {
  // A name that git accepts, but nothing of it is left for a folder name.
  repo.Git({"branch", "_"});
  auto r = env.Tandrel({"checkout", "_"}, repo.path());
  EXPECT_EQ(r.out, "✗ Branch name must contain at least one letter or digit (a-z, 0-9): _\n");
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
}

// A session named main could never be told apart from the main session, nor removed.
TEST_F(Checkout, BranchWhoseSessionWouldBeNamedMainIsRefused) {
  // Frees the name main. While the repository itself is on main, the command would answer "already
  // on branch" and never reach the check on the session's name.
  repo.Git({"branch", "-m", "main", "master"});
  // Three spellings that end in the same folder name: Main through small letters, _main_ by losing
  // its outer underscores.
  for (const std::string branch : {"main", "Main", "_main_"}) {
    SCOPED_TRACE(branch);
    repo.Git({"branch", branch});
    auto r = env.Tandrel({"checkout", branch}, repo.path());
    EXPECT_EQ(r.out, "✗ session name main is reserved for the main session\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
  // No worktree is registered either, so git does not hold one of these branches as checked out in
  // the store.
  EXPECT_EQ(repo.Git({"worktree", "list", "--porcelain"}).find(".tandrel"), std::string::npos);
}

}  // namespace
