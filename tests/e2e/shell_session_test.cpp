// The program under the shell wrapper in real interactive bash, zsh and fish on a
// terminal, set up with the README's one line: every moving command lands in the right
// folder, output keeps its colours, work's command gets the terminal and cannot move the
// shell, and ctrl-c leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/sessions.h"
#include "support/shells.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InteractiveShell;
using testing_support::Repo;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::TestEnv;

// A repository whose name carries quotes, blanks, a command substitution and a line
// break (which no line of output could hand over), so every session folder does too.
const char* const kRepoName = "it's \"a\" $(: > pwned)\nrepo";

class ShellSession : public testing::TestWithParam<std::string>, protected testing_support::RepoSetup {
 protected:
  ShellSession() : RepoSetup(kRepoName) {
    fs::create_symlink(testing_support::TandrelBin(), bin_ / "tandrel");
    env.PrependPath(bin_.path());
    env.Set("TMPDIR", tmp_.path());
    env.Set("XDG_RUNTIME_DIR", run_.path());
    env.Set("SHELL", "/bin/" + shell());
  }

  void SetUp() override {
    if (!testing_support::ShellInstalled(shell())) GTEST_SKIP() << shell() << " is not installed (scripts/deps)";
    NewSession("alpha");
    NewSession("beta");
  }

  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_TRUE(fs::is_empty(tmp_.path())) << "temporary files left in " << tmp_.path();
    EXPECT_FALSE(fs::exists(repo.path() + "/pwned"));
  }

  const std::string& shell() const { return GetParam(); }

  // What a call cut short leaves in the temporary folder while the shell lives: nothing
  // in fish; in bash and zsh only the shell's own handoff file, empty (TearDown: it goes
  // with the shell).
  void expectNothingLeftBehind() {
    std::vector<fs::directory_entry> entries{fs::directory_iterator(tmp_.path()), fs::directory_iterator()};
    if (shell() == "fish") {
      EXPECT_TRUE(entries.empty()) << "temporary files left in " << tmp_.path();
      return;
    }
    ASSERT_EQ(entries.size(), 1u) << "temporary files left in " << tmp_.path();
    EXPECT_TRUE(entries[0].is_regular_file() && !entries[0].is_symlink()) << entries[0].path();
    EXPECT_EQ(fs::file_size(entries[0].path()), 0u) << entries[0].path();
  }

  // An interactive shell in `dir` with the wrapper loaded as the README says.
  std::unique_ptr<InteractiveShell> start(const std::string& dir) {
    auto sh = std::make_unique<InteractiveShell>(env, shell(), dir);
    sh->Line(testing_support::WrapperSetupLine(shell(), shell()));
    return sh;
  }

  std::string session(const std::string& slug) { return StorePath(env, kRepoName, slug); }

  TempDir bin_, tmp_, run_;
};

TEST_P(ShellSession, MovingCommandsLandInTheFolderWithColour) {
  repo.Git({"branch", "feature/gamma"});
  auto sh = start(repo.path());

  size_t mark = sh->Output().size();
  sh->Line("tandrel switch beta");
  InteractiveShell::State state = sh->Report();
  EXPECT_EQ(state.pwd, session("beta"));
  EXPECT_EQ(state.status, 0);
  std::string shown = sh->OutputSince(mark);
  EXPECT_NE(shown.find("\x1b[32m✓ Switched to session: beta"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\ncd "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Shell integration is not active"), std::string::npos) << shown;

  // The selector draws and reads keys: down to alpha, enter.
  sh->Type("tandrel list\r");
  ASSERT_TRUE(sh->WaitFor("navigate")) << sh->Output();
  sh->Type("\x1b[B\r");
  EXPECT_EQ(sh->Report().pwd, session("alpha"));

  // create reads the description from the terminal.
  mark = sh->Output().size();
  sh->Type("tandrel\r");
  ASSERT_TRUE(sh->WaitFor("What are you working on?")) << sh->Output();
  sh->Type("New thing\r");
  EXPECT_EQ(sh->Report().pwd, session("new-thing"));
  EXPECT_NE(sh->OutputSince(mark).find("\x1b[32m✓ Created session: new-thing"), std::string::npos);

  sh->Line("tandrel checkout feature/gamma");
  EXPECT_EQ(sh->Report().pwd, session("feature-gamma"));
}

TEST_P(ShellSession, WorkHasTheTerminalAndNothingItPrintsMovesTheShell) {
  auto sh = start(repo.path());
  // Enter picks the first session, main.
  struct Case {
    std::string command;
    std::string shows;  // a line the command prints
    int status;
  };
  const Case cases[] = {
      {"tandrel work -- sh -c 'test -t 0 && test -t 1 && test -t 2 && echo t\"\"ty'", "\ntty\n", 0},
      {"tandrel work -- printf 'cd /tmp\\n'", "\ncd /tmp\n", 0},
      {"tandrel work -- false", "✗ Command execution failed: exit status 1", 1},
      // The handoff file is the program's alone: no child learns its name.
      {"tandrel work -- sh -c 'echo \"[${TANDREL_HANDOFF_FILE-unset}]\"'", "\n[unset]\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    size_t mark = sh->Output().size();
    sh->Type(c.command + "\r");
    ASSERT_TRUE(sh->WaitFor("navigate")) << sh->Output();
    sh->Type("\r");
    InteractiveShell::State state = sh->Report();
    EXPECT_EQ(state.status, c.status);
    EXPECT_EQ(state.pwd, repo.path());
    EXPECT_NE(sh->OutputSince(mark).find(c.shows), std::string::npos) << sh->OutputSince(mark);
  }
}

TEST_P(ShellSession, CleanupFromInsideTheSessionEndsInTheMainWorktree) {
  fs::create_directories(session("beta") + "/deep/down");
  auto sh = start(session("beta") + "/deep/down");
  sh->Type("tandrel cleanup beta\r");
  ASSERT_TRUE(sh->WaitFor("(y/N): ")) << sh->Output();
  sh->Type("y\r");
  InteractiveShell::State state = sh->Report();
  EXPECT_EQ(state.pwd, repo.path());
  EXPECT_FALSE(fs::exists(session("beta")));
  EXPECT_NE(sh->Output().find("✓ Cleaned up session: beta"), std::string::npos) << sh->Output();

  // Removing a session the shell is not in leaves it where it is.
  sh->Type("tandrel cleanup alpha\r");
  ASSERT_TRUE(sh->WaitFor("Delete branch feature/alpha? (y/N): ")) << sh->Output();
  sh->Type("n\r");
  state = sh->Report();
  EXPECT_EQ(state.pwd, repo.path());
  EXPECT_FALSE(fs::exists(session("alpha")));
}

TEST_P(ShellSession, CtrlCInTheSelectorAndAtThePromptLeavesTheShellPut) {
  auto sh = start(repo.path());
  sh->Type("tandrel list\r");
  ASSERT_TRUE(sh->WaitFor("navigate")) << sh->Output();
  sh->Type("\x03");
  InteractiveShell::State state = sh->Report();
  EXPECT_EQ(state.pwd, repo.path());
  expectNothingLeftBehind();

  sh->Type("tandrel\r");
  ASSERT_TRUE(sh->WaitFor("What are you working on?")) << sh->Output();
  sh->Interrupt();
  state = sh->Report();
  EXPECT_EQ(state.pwd, repo.path());
  EXPECT_NE(state.status, 0);
  expectNothingLeftBehind();
}

TEST_P(ShellSession, TabCompletesCommandsAndSessions) {
  auto sh = start(repo.path());
  if (shell() == "zsh") {
    // The wrapper is loaded before compinit here; it registers once compinit has run.
    sh->Line("autoload -Uz compinit && compinit -u -D");
  }
  sh->Type("tandrel sw\tbet\t\r");
  EXPECT_EQ(sh->Report().pwd, session("beta"));
  size_t mark = sh->Mark();
  sh->Type("tandrel cleanup --a\t");
  EXPECT_TRUE(sh->WaitFor("ll", mark)) << sh->Output();
  sh->Type("\x15");
  sh->Sync();

  // The session named to work, in both forms of the flag.
  for (const char* flag : {"-s", "--session"}) {
    SCOPED_TRACE(flag);
    mark = sh->Mark();
    sh->Type(std::string("tandrel work ") + flag + " alp\t-- true\r");
    EXPECT_EQ(sh->Report().status, 0);
    EXPECT_NE(sh->OutputSince(mark).find("→ Executing in session 'alpha': true \n"), std::string::npos)
        << sh->OutputSince(mark);
  }
}

// The program's status reaches the shell: "&&" goes on after a success only, and work
// passes its command's own status on.
TEST_P(ShellSession, StatusesPassThroughTheWrapper) {
  auto sh = start(repo.path());
  struct Case {
    std::string command;
    int status;
  };
  const Case cases[] = {
      {"tandrel switch nosuch && echo went on", 1},
      {"tandrel cleanup nosuch && echo went on", 1},
      {"tandrel work -s beta -- sh -c 'exit 7' && echo went on", 7},
      {"tandrel work -s beta -- no-such-program && echo went on", 127},
      {"tandrel switch beta && echo went on", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    size_t mark = sh->Mark();
    sh->Type(c.command + "\r");
    EXPECT_EQ(sh->Report().status, c.status);
    EXPECT_EQ(sh->OutputSince(mark).find("\nwent on\n") != std::string::npos, c.status == 0) << sh->OutputSince(mark);
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellSession, testing::ValuesIn(testing_support::kWrapperShells),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

// zsh installed anywhere (Homebrew, Nix, /usr/local) gets the zsh wrapper from the
// word-less setup line, with its completion.
TEST(ShellSessionZsh, AtAnUnusualPath) {
  if (!testing_support::ShellInstalled("zsh")) GTEST_SKIP() << "zsh is not installed (scripts/deps)";
  TestEnv env;
  TempDir bin, tmp, elsewhere;
  fs::create_symlink(testing_support::TandrelBin(), bin / "tandrel");
  env.PrependPath(bin.path());
  env.Set("TMPDIR", tmp.path());
  fs::create_directories(elsewhere / "opt/zsh-5/bin");
  fs::copy_file("/usr/bin/zsh", elsewhere / "opt/zsh-5/bin/zsh");
  fs::permissions(elsewhere / "opt/zsh-5/bin/zsh", fs::perms::owner_exec, fs::perm_options::add);
  env.Set("SHELL", elsewhere / "opt/zsh-5/bin/zsh");
  Repo repo(env, "shop");
  testing_support::AddSession(env, repo, "alpha", "feature/alpha");
  testing_support::AddSession(env, repo, "beta", "feature/beta");

  InteractiveShell sh(env, "zsh", repo.path(), elsewhere / "opt/zsh-5/bin/zsh");
  sh.Line("autoload -Uz compinit && compinit -u -D");
  sh.Line(testing_support::WrapperSetupLine("zsh", ""));
  sh.Line("print -r -- \"kind=$(whence -w tandrel)\"");
  EXPECT_NE(sh.Output().find("kind=tandrel: function"), std::string::npos) << sh.Output();

  // Both sessions are listed after the command word.
  size_t mark = sh.Mark();
  sh.Type("tandrel switch \t");
  EXPECT_TRUE(sh.WaitFor("alpha", mark)) << sh.Output();
  EXPECT_TRUE(sh.WaitFor("beta", mark)) << sh.Output();
  sh.Type("\x15");
  sh.Sync();
  sh.Type("tandrel sw\tal\t\r");
  EXPECT_EQ(sh.Report().pwd, StorePath(env, "shop", "alpha"));
  // The shell's handoff file lives as long as the shell.
  EXPECT_EQ(sh.Exit(), 0) << sh.Output();
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace
