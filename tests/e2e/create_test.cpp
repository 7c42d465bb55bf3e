// The create command (and the bare program): a typed description becomes a session.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty.h"
#include "support/fixtures.h"

namespace {

using testing_support::AddSession;
using testing_support::HasBranch;
using testing_support::Repo;
using testing_support::StorePath;
using testing_support::TandrelBin;
using testing_support::TestEnv;
using testing_support::WriteFile;

namespace fs = std::filesystem;

const std::string kPrompt = "🚀 What are you working on? ";

std::string created(const TestEnv& env, const std::string& slug, const std::string& branch,
                    const std::string& repoName = "shop") {
  return kPrompt + "✓ Created session: " + slug + "\nBranch: " + branch + "\nLocation: ~/.tandrel/worktrees/" +
         repoName + "/" + slug + "\n\ncd " + StorePath(env, repoName, slug) + "\n";
}

class Create : public testing_support::RepoTest {
 protected:
  Create() : RepoTest("shop") { env.Set("TANDREL_SHELL_WRAPPER", "1"); }
};

TEST_F(Create, MakesBranchAndWorktreeFromTrimmedDescription) {
  // The bare program and `create` share the handler.
  const std::vector<std::vector<std::string>> invocations = {{}, {"create"}};
  for (size_t i = 0; i < invocations.size(); ++i) {
    SCOPED_TRACE(i);
    std::string description = "Add search page! " + std::to_string(i);
    std::string slug = "add-search-page-" + std::to_string(i);
    auto r = env.Tandrel(invocations[i], repo.path(), "  \t" + description + "  \n");
    EXPECT_EQ(r.out, created(env, slug, "feature/" + slug));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(repo.Git({"branch", "--show-current"}, StorePath(env, "shop", slug)), "feature/" + slug);
  }
}

// Words after `create` are the description: nothing is asked, and what is typed stays
// unread. The bare program never takes words: a mistyped command makes no session.
TEST_F(Create, WordsAreTheDescription) {
  auto r = env.Tandrel({"create", "Fix", "the  login", "page! "}, repo.path(), "not read\n");
  EXPECT_EQ(r.out, created(env, "fix-the-login-page", "feature/fix-the-login-page").substr(kPrompt.size()));
  EXPECT_EQ(r.status, 0);

  r = env.Tandrel({"create", "!!!"}, repo.path());
  EXPECT_EQ(r.out, "✗ Description must contain at least one letter or digit (a-z, 0-9)\n");
  EXPECT_EQ(r.status, 1);

  r = env.Tandrel({"fix", "the", "login"}, repo.path(), "Fix the login\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: unknown command \"fix\" for \"tandrel\"\nRun 'tandrel --help' for usage.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(HasBranch(repo, "feature/fix-the-login"));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "fix-the-login")));
}

// --base starts the branch at any revision git resolves, in the word and the prompt
// forms; a name git cannot resolve (one like an option too) makes nothing.
TEST_F(Create, BaseStartsTheBranchThere) {
  repo.Git({"branch", "stable"});
  repo.Write("later.txt", "later\n");
  repo.Commit("later");
  const std::string stable = repo.Git({"rev-parse", "stable"});
  struct Case {
    std::vector<std::string> args;
    std::string input, slug;
  };
  const std::vector<Case> cases = {
      {{"create", "--base", "stable", "from", "stable"}, "", "from-stable"},
      {{"create", "--base=HEAD~1", "parent"}, "", "parent"},
      {{"create", "--base", stable.substr(0, 8)}, "By id\n", "by-id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slug);
    auto r = env.Tandrel(c.args, repo.path(), c.input);
    std::string expected = created(env, c.slug, "feature/" + c.slug);
    EXPECT_EQ(r.out, c.input.empty() ? expected.substr(kPrompt.size()) : expected);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(repo.Git({"rev-parse", "feature/" + c.slug}), stable);
    EXPECT_FALSE(fs::exists(StorePath(env, "shop", c.slug) + "/later.txt"));
  }

  for (const std::string base : {"nope", "--mirror", "stable~5", ""}) {
    SCOPED_TRACE(base);
    auto r = env.Tandrel({"create", "--base", base, "unknown", "base"}, repo.path());
    EXPECT_EQ(r.out, "✗ Unknown base: " + base + "\n");
    EXPECT_EQ(r.status, 1);
    // Before the question, too.
    r = env.Tandrel({"create", "--base", base}, repo.path(), "Unknown base\n");
    EXPECT_EQ(r.out, "✗ Unknown base: " + base + "\n");
  }
  EXPECT_FALSE(HasBranch(repo, "feature/unknown-base"));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "unknown-base")));
}

// A relative HOME is taken from the folder the command runs in, once, for everything:
// the store folder made, the worktree git adds (git runs in the repository's top folder),
// the handoff and the settings path all name the same absolute folder, whether the
// command runs at the repository's top or deep inside it.
TEST_F(Create, RelativeHomeNamesOneStoreFromAnyFolder) {
  env.Set("HOME", "home");
  const std::vector<std::string> dirs = {repo.path(), repo.path() + "/src/deep"};
  for (size_t i = 0; i < dirs.size(); ++i) {
    SCOPED_TRACE(dirs[i]);
    const std::string home = dirs[i] + "/home";
    fs::create_directories(home);
    EXPECT_EQ(env.Tandrel({"config", "path"}, dirs[i]).out, home + "/.tandrel/config.yaml\n");

    std::string slug = "task-" + std::to_string(i);
    std::string store = home + "/.tandrel/worktrees/shop/" + slug;
    auto r = env.Tandrel({}, dirs[i], slug + "\n");
    EXPECT_EQ(r.out, kPrompt + "✓ Created session: " + slug + "\nBranch: feature/" + slug +
                         "\nLocation: ~/.tandrel/worktrees/shop/" + slug + "\n\ncd " + store + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(env.Git(store, {"branch", "--show-current"}), "feature/" + slug);
  }
  // The top folder's store holds only its own session: the deep run made nothing there.
  EXPECT_EQ(fs::exists(repo.path() + "/home/.tandrel/worktrees/shop/task-1"), false);
}

TEST_F(Create, NoteAndInstructionsWithoutTheWrapper) {
  struct Case {
    std::optional<std::string> wrapper, shell;
    std::string rc;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "~/.bashrc"},
      {"0", "/bin/zsh", "~/.zshrc"},
      // zsh wherever it is installed.
      {"true", "/usr/local/bin/zsh", "~/.zshrc"},
      {std::nullopt, "/bin/bash", "~/.bashrc"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    env.Set("TANDREL_SHELL_WRAPPER", c.wrapper);
    env.Set("SHELL", c.shell);
    std::string slug = "task-" + std::to_string(++n);
    auto r = env.Tandrel({}, repo.path(), "Task " + std::to_string(n) + "\n");
    EXPECT_EQ(r.out, created(env, slug, "feature/" + slug) +
                         "\n💡 Note: Shell integration is not active.\n"
                         "To enable automatic directory switching, add this to your " + c.rc + ":\n"
                         "  eval \"$(tandrel shell-init)\"\n"
                         "  \n"
                         "Then reload your shell:\n"
                         "  source " + c.rc + "\n");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Create, RefusedInputCreatesNothing) {
  struct Case {
    std::string input, out;
  };
  const std::vector<Case> cases = {
      {"\n", kPrompt + "✗ Description cannot be empty\n"},
      {" \t  \r\n", kPrompt + "✗ Description cannot be empty\n"},
      {"", kPrompt},                                   // end of input at the prompt
      {std::string(70000, 'a') + "\n", kPrompt},       // a line over 64 KiB is no answer
      {"!!! ###\n", kPrompt + "✗ Description must contain at least one letter or digit (a-z, 0-9)\n"},
      {"日本語\n", kPrompt + "✗ Description must contain at least one letter or digit (a-z, 0-9)\n"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto r = env.Tandrel({}, repo.path(), cases[i].input);
    EXPECT_EQ(r.out, cases[i].out);
    EXPECT_EQ(r.err, "");
    // A refused answer fails; no answer is leaving the question.
    EXPECT_EQ(r.status, cases[i].out == kPrompt ? 0 : 1);
  }
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
  EXPECT_EQ(repo.Git({"branch", "--format=%(refname:short)"}), "main");
}

TEST_F(Create, EmptySlugNeverTurnsTheStoreFolderIntoASession) {
  // With a prefix that is a valid branch name alone, an empty slug would have put a
  // worktree at the repository's store folder, where every other session lives.
  WriteFile(env.home() + "/.tandrel/config.yaml", "branch:\n    prefix: wip-\n");
  auto r = env.Tandrel({}, repo.path(), "???\n");
  EXPECT_EQ(r.out, kPrompt + "✗ Description must contain at least one letter or digit (a-z, 0-9)\n");
  EXPECT_FALSE(HasBranch(repo, "wip-"));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
}

// The branch may be what a killed run left behind: the safe way on comes before the tip
// that deletes it.
TEST_F(Create, ExistingBranchPrintsErrorBranchTheWayOnAndTip) {
  repo.Git({"branch", "feature/add-login"});
  auto r = env.Tandrel({}, repo.path(), "Add login\n");
  EXPECT_EQ(r.out, kPrompt +
                       "✗ branch already exists: feature/add-login\n"
                       "  Branch: feature/add-login\n"
                       "  Make a session from it: tandrel checkout feature/add-login\n"
                       "  Tip: Use 'git branch -D <branch>' to delete it first\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(StorePath(env, "shop", "add-login")));

  // The offered command does what it says.
  r = env.Tandrel({"checkout", "feature/add-login"}, repo.path());
  EXPECT_TRUE(r.out.starts_with("✓ Checked out session: feature-add-login\n")) << r.out;

  // When a session holds the branch already, that session is the way on.
  NewSession("search");
  r = env.Tandrel({}, repo.path(), "Search\n");
  EXPECT_EQ(r.out, kPrompt +
                       "✗ branch already exists: feature/search\n"
                       "  Branch: feature/search\n"
                       "  Go to its session: tandrel switch search\n"
                       "  Tip: Use 'git branch -D <branch>' to delete it first\n");
}

TEST_F(Create, CustomPrefixNamesTheBranch) {
  WriteFile(env.home() + "/.tandrel/config.yaml", "branch:\n    prefix: jo/\n");
  repo.Git({"branch", "jo/taken"});
  auto r = env.Tandrel({}, repo.path(), "Taken\n");
  EXPECT_EQ(r.out, kPrompt +
                       "✗ branch already exists: jo/taken\n"
                       "  Branch: jo/taken\n"
                       "  Make a session from it: tandrel checkout jo/taken\n"
                       "  Tip: Use 'git branch -D <branch>' to delete it first\n");
  r = env.Tandrel({}, repo.path(), "Fresh one\n");
  EXPECT_EQ(r.out, created(env, "fresh-one", "jo/fresh-one"));
}

TEST_F(Create, AlreadyOnTheBranchPrintsTipWithoutBranchLine) {
  repo.Git({"checkout", "-q", "-b", "feature/add-login"});
  auto r = env.Tandrel({}, repo.path(), "Add login\n");
  EXPECT_EQ(r.out, kPrompt +
                       "✗ already on branch: feature/add-login\n"
                       "  Tip: Switch to main/master branch first, or use a different description\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Create, ExistingSessionFolderLeavesNoBranch) {
  WriteFile(StorePath(env, "shop", "add-login"), "not a folder\n");
  auto r = env.Tandrel({}, repo.path(), "Add login\n");
  EXPECT_EQ(r.out, kPrompt + "✗ worktree already exists: " + StorePath(env, "shop", "add-login") +
                       "\n  Tip: Use a different description or remove the existing directory\n");
  EXPECT_FALSE(HasBranch(repo, "feature/add-login"));
}

TEST_F(Create, FailedWorktreeStepTakesTheNewBranchAway) {
  // A worktree git still has registered at the session folder, though the folder and
  // its branch are gone, makes git refuse to add the worktree after the branch exists.
  std::string stale = AddSession(env, repo, "add-login", "feature/add-login");
  repo.Git({"checkout", "-q", "--detach"}, stale);
  repo.Git({"branch", "-D", "feature/add-login"});
  fs::remove_all(stale);

  auto r = env.Tandrel({}, repo.path(), "Add login\n");
  EXPECT_EQ(r.out.rfind(kPrompt + "✗ failed to create worktree: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("already registered"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("cd "), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(HasBranch(repo, "feature/add-login"));
}

// git keeps a worktree whose post-checkout hook failed, and so does create and checkout:
// what they print says the session is there, then that the hook failed and what it said.
TEST_F(Create, FailingPostCheckoutHookKeepsTheSessionAndSaysSo) {
  WriteFile(repo.path() + "/.git/hooks/post-checkout", "#!/bin/sh\necho hook says no >&2\nexit 3\n", 0755);
  repo.Git({"branch", "topic"});
  struct Case {
    std::vector<std::string> args;
    std::string input, head, slug, branch;
  };
  const std::vector<Case> cases = {
      {{}, "hooked\n",
       kPrompt + "✓ Created session: hooked\nBranch: feature/hooked\nLocation: ~/.tandrel/worktrees/shop/hooked\n",
       "hooked", "feature/hooked"},
      {{"checkout", "topic"}, "",
       "✓ Checked out session: topic\nBranch: topic\nLocation: ~/.tandrel/worktrees/shop/topic\n", "topic", "topic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slug);
    std::string path = StorePath(env, "shop", c.slug);
    auto r = env.Tandrel(c.args, repo.path(), c.input);
    std::string warning =
        "⚠️  The repository's post-checkout hook failed (exit status 3); the session is kept as git made it:\n";
    EXPECT_EQ(r.out.rfind(c.head + warning + "  Preparing worktree", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n  hook says no\n\ncd " + path + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\ncd " + path + "\n")) << r.out;
    // What was said is what is there: the session, on its branch, found by switch.
    EXPECT_EQ(repo.Git({"branch", "--show-current"}, path), c.branch);
    r = env.Tandrel({"switch", c.slug}, repo.path());
    EXPECT_EQ(r.out.rfind("✓ Switched to session: " + c.slug + "\n", 0), 0u) << r.out;
  }
}

TEST_F(Create, FromASubfolderLandsInTheRepositoryStore) {
  fs::create_directories(repo.path() + "/src/deep");
  auto r = env.Tandrel({}, repo.path() + "/src/deep", "Deep work\n");
  EXPECT_EQ(r.out, created(env, "deep-work", "feature/deep-work"));
  // Listed as a session of the repository.
  r = env.Tandrel({"switch", "deep-work"}, repo.path());
  EXPECT_EQ(r.out, "✓ Switched to session: deep-work\nBranch: feature/deep-work\nLocation: " +
                       StorePath(env, "shop", "deep-work") + "\n\ncd " + StorePath(env, "shop", "deep-work") + "\n");
}

TEST_F(Create, FromAnotherSessionStartsAtItsHead) {
  auto r = env.Tandrel({}, repo.path(), "First\n");
  ASSERT_EQ(r.out, created(env, "first", "feature/first"));
  std::string first = StorePath(env, "shop", "first");
  repo.Write("first.txt", "1\n", first);
  repo.Commit("first's work", first);

  r = env.Tandrel({}, first, "Second\n");
  EXPECT_EQ(r.out, created(env, "second", "feature/second"));
  EXPECT_EQ(repo.Git({"rev-parse", "feature/second"}), repo.Git({"rev-parse", "feature/first"}));
}

}  // namespace

namespace {

using testing_support::PtyProcess;

TEST_F(Create, ColoursOnATerminal) {
  PtyProcess p(env, {TandrelBin(), "create"}, repo.path());
  ASSERT_TRUE(p.WaitFor("working on? \x1b[0m")) << p.Output();
  p.Write("Pty task\n");
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.Output(),
            "\x1b[1;38;5;205m🚀 What are you working on? \x1b[0mPty task\r\n"
            "\x1b[32m✓ Created session: pty-task\r\n\x1b[0m"
            "\x1b[34mBranch: feature/pty-task\r\n\x1b[0m"
            "\x1b[34mLocation: ~/.tandrel/worktrees/shop/pty-task\r\n\x1b[0m"
            "\r\ncd " + StorePath(env, "shop", "pty-task") + "\r\n");
}

}  // namespace

namespace {

// A session named main could never be told apart from the main session, nor removed.
TEST(CreateMainName, IsRefusedBeforeAnythingIsMade) {
  TestEnv env;
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  Repo repo(env, "shop");
  for (const std::string description : {"main", "  Main!  ", "MAIN"}) {
    SCOPED_TRACE(description);
    auto r = env.Tandrel({}, repo.path(), description + "\n");
    EXPECT_EQ(r.out, kPrompt + "✗ session name main is reserved for the main session\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(HasBranch(repo, "feature/main"));
  EXPECT_FALSE(fs::exists(StorePath(env, "shop")));
  // Only the whole name is refused.
  auto r = env.Tandrel({}, repo.path(), "main menu\n");
  EXPECT_EQ(r.out, created(env, "main-menu", "feature/main-menu"));
}

}  // namespace
