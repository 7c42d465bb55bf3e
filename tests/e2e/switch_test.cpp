// The switch command: move into a session named by its name or its branch, or by a part
// of its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/fixtures.h"
#include "support/shells.h"

namespace {

using testing_support::AddSession;
using testing_support::Repo;
using testing_support::TempDir;
using testing_support::TestEnv;

std::string switched(const std::string& name, const std::string& branch, const std::string& path) {
  return "✓ Switched to session: " + name + "\nBranch: " + branch + "\nLocation: " + path + "\n\ncd " + path + "\n";
}

class Switch : public testing_support::RepoTest {
 protected:
  Switch() : RepoTest("shop") {
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    alpha = NewSession("alpha");
    beta = NewSession("beta");
  }
  std::string alpha, beta;
};

TEST_F(Switch, ChoosesByNameOrBranch) {
  struct Case {
    std::string arg, out;
  };
  const std::vector<Case> cases = {
      {"alpha", switched("alpha", "feature/alpha", alpha)},
      {"feature/beta", switched("beta", "feature/beta", beta)},
      {"main", switched("main", "main", repo.path())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // From inside a session too: every worktree sees the same list.
    for (const std::string& dir : {repo.path(), beta}) {
      auto r = env.Tandrel({"switch", c.arg}, dir);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }
}

TEST_F(Switch, PartOfANameChoosesTheFirstSessionContainingIt) {
  // "main" is listed first and holds "ai" too, but a whole name comes before any part.
  std::string ai = AddSession(env, repo, "ai", "feature/ai");
  struct Case {
    std::string arg, out;
  };
  const std::vector<Case> cases = {
      {"alp", switched("alpha", "feature/alpha", alpha)},
      {"et", switched("beta", "feature/beta", beta)},
      {"a", switched("main", "main", repo.path())},
      {"ai", switched("ai", "feature/ai", ai)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto r = env.Tandrel({"switch", c.arg}, repo.path());
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(Switch, WordsInNoNameAreNotFound) {
  // Case counts, blanks count, branches are matched whole only, and the empty word is no part.
  for (const std::string arg : {"Alpha", " alpha", "alpha ", "feature/", "feature", "x", ""}) {
    SCOPED_TRACE("[" + arg + "]");
    auto r = env.Tandrel({"switch", arg}, repo.path());
    EXPECT_EQ(r.out, "✗ Session '" + arg +
                         "' not found\n"
                         "Available sessions:\n"
                         "  main (main)\n"
                         "  alpha (feature/alpha)\n"
                         "  beta (feature/beta)\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Switch, FirstMatchInListOrderWins) {
  // The main worktree's branch is named like the session "alpha": main comes first.
  repo.Git({"checkout", "-q", "-b", "alpha"});
  auto r = env.Tandrel({"switch", "alpha"}, repo.path());
  EXPECT_EQ(r.out, switched("main", "alpha", repo.path()));
}

TEST_F(Switch, NoteIsInfoAndInstructionsArePlain) {
  env.Set("TANDREL_SHELL_WRAPPER", std::nullopt);
  env.Set("SHELL", "/usr/bin/zsh");
  auto r = env.Tandrel({"switch", "beta"}, repo.path());
  EXPECT_EQ(r.out, switched("beta", "feature/beta", beta) +
                       "\n💡 Note: Shell integration is not active.\n"
                       "To enable automatic directory switching, add this to your ~/.zshrc:\n"
                       "  eval \"$(tandrel shell-init)\"\n"
                       "  \n"
                       "Then reload your shell:\n"
                       "  source ~/.zshrc\n");
}

// git still lists a session whose folder was deleted: switch does not move the shell into
// nothing, and the command it names removes what is left.
TEST_F(Switch, SessionWhoseFolderIsGoneIsRefused) {
  std::filesystem::remove_all(beta);
  auto r = env.Tandrel({"switch", "beta"}, repo.path());
  EXPECT_EQ(r.out, "✗ The folder of session beta is gone: " + beta +
                       "\n  Tip: Remove the session with: tandrel cleanup beta\n");
  r = env.Tandrel({"cleanup", "beta"}, repo.path(), "y\n");
  EXPECT_EQ(r.out, "Delete branch feature/beta? (y/N): ✓ Cleaned up session: beta\n");
  EXPECT_FALSE(testing_support::HasBranch(repo, "feature/beta"));
  EXPECT_EQ(repo.Git({"worktree", "list", "--porcelain"}).find(beta), std::string::npos);
}

// For scripts: the folder alone on standard output, exact, and nothing moves (no handoff
// file is written, though the wrapper named one). Every failure leaves standard output
// empty and ends with 1, its message on standard error.
TEST_F(Switch, PrintPathPrintsOnlyTheFolder) {
  TempDir wrapper;
  const std::string handoff = wrapper / "handoff";
  testing_support::WriteFile(handoff, "");
  env.Set("TANDREL_HANDOFF_FILE", handoff);
  for (const std::string arg : {"beta", "feature/beta", "bet"}) {
    SCOPED_TRACE(arg);
    auto r = env.Tandrel({"switch", "--print-path", arg}, repo.path());
    EXPECT_EQ(r.out, beta + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(testing_support::ReadFile(handoff), "");

  auto r = env.Tandrel({"switch", "--print-path", "gamma"}, repo.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✗ Session 'gamma' not found\nAvailable sessions:\n  main (main)\n  alpha (feature/alpha)\n"
                   "  beta (feature/beta)\n");
  EXPECT_EQ(r.status, 1);

  std::filesystem::remove_all(beta);
  r = env.Tandrel({"switch", "--print-path", "beta"}, repo.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✗ The folder of session beta is gone: " + beta +
                       "\n  Tip: Remove the session with: tandrel cleanup beta\n");
  EXPECT_EQ(r.status, 1);

  TempDir plain;
  r = env.Tandrel({"switch", "--print-path", "beta"}, plain.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✗ Not in a git repository\n");
  EXPECT_EQ(r.status, 1);
}

// As scripts use it, through the wrapper in real shells: the command substitution takes
// the folder, and the wrapper, finding no folder handed over, moves nothing by itself.
TEST_F(Switch, PrintPathInACommandSubstitution) {
  env.Set("TANDREL_SHELL_WRAPPER", std::nullopt);
  env.PrependPath(std::filesystem::path(testing_support::TandrelBin()).parent_path().string());
  for (const std::string shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    if (!testing_support::ShellInstalled(shell)) continue;
    const std::string setup = testing_support::WrapperSetupLine(shell, shell);
    const std::string script =
        shell == "fish" ? setup + "; cd (tandrel switch --print-path beta); and printf '%s' $PWD"
                        : setup + "; cd \"$(tandrel switch --print-path beta)\" && printf '%s' \"$PWD\"";
    auto r = env.Run({shell, shell == "bash" ? "--norc" : shell == "zsh" ? "-f" : "--no-config", "-c", script},
                     repo.path());
    EXPECT_EQ(r.out, beta);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(SwitchOutsideRepository, SaysSo) {
  TestEnv env;
  TempDir plain;
  auto r = env.Tandrel({"switch", "x"}, plain.path());
  EXPECT_EQ(r.out, "✗ Not in a git repository\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace

namespace {

TEST(SwitchWithoutSessions, SaysSo) {
  // A detached main worktree is not a session; with no other, the list is empty.
  TestEnv env;
  Repo repo(env, "shop");
  repo.Git({"checkout", "-q", "--detach"});
  auto r = env.Tandrel({"switch", "main"}, repo.path());
  EXPECT_EQ(r.out, "No active sessions\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
