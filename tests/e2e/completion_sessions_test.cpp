// Session names offered after `cleanup` and `switch`, by the wrapper's completions and
// by the generated completion scripts, in real bash and zsh over real sessions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty.h"
#include "support/fixtures.h"

namespace {

using testing_support::PtyProcess;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::TandrelBin;

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    if (::access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class CompletionSessions : public testing_support::RepoTest {
 protected:
  CompletionSessions() : RepoTest("shop") {
    fs::create_symlink(TandrelBin(), bin / "tandrel");
    env.PrependPath(bin.path());
    for (const char* name : {"alpha", "beta", "bravo"}) NewSession(name);
  }

  // Loads `script` (a command printing a completion script) into bash, calls
  // `function` with these words, the last one at the cursor, and prints COMPREPLY.
  std::string bash(const std::string& script, const std::string& function, const std::string& words) {
    std::string program = "eval \"$(" + script + ")\" || exit 9\nCOMP_WORDS=(" + words +
                          ")\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\nCOMP_TYPE=9\n" + function +
                          "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    auto r = env.Run({"bash", "--norc", "--noprofile", "-c", program}, repo.path());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    return r.out;
  }

  // The same in zsh, with stand-ins for the builtins that work only inside a live
  // completion: _describe prints the candidates it was handed.
  std::string zsh(const std::string& script, const std::string& words) {
    std::string program =
        "compdef() { : }\n"
        "_describe() { local -a c; c=(\"${(@P)4}\"); (( $#c )) && print -rl -- \"${c[@]}\" }\n"
        "eval \"$(" + script + ")\" || exit 9\nwords=(" + words + ")\nCURRENT=${#words}\n_tandrel\n";
    auto r = env.Run({"zsh", "-f", "-c", program}, repo.path());
    EXPECT_EQ(r.err, "");
    return r.out;
  }

  TempDir bin;
};

struct Case {
  std::string words, names;
};
const std::vector<Case> kCases = {
    {"tandrel cleanup ''", "main\nalpha\nbeta\nbravo\n"},
    {"tandrel switch b", "beta\nbravo\n"},
    {"tandrel switch br", "bravo\n"},
    {"tandrel cleanup x", "\n"},
    {"tandrel cleanup alpha ''", "\n"},  // only the first word names a session
};

TEST_F(CompletionSessions, BashWrapperAndCompletionScript) {
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {"tandrel shell-init bash", "__tandrel_complete"},
      {"tandrel completion bash --no-descriptions", "__tandrel_complete"},
  };
  for (const auto& [script, function] : scripts) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(script + ": " + c.words);
      EXPECT_EQ(bash(script, function, c.words), c.names);
    }
  }
}

TEST_F(CompletionSessions, ZshWrapperAndCompletionScript) {
  if (!onPath("zsh")) GTEST_SKIP() << "zsh is not installed";
  env.Set("SHELL", "/bin/zsh");
  for (const std::string script : {"tandrel shell-init zsh", "tandrel completion zsh --no-descriptions"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(script + ": " + c.words);
      EXPECT_EQ(zsh(script, c.words), c.names == "\n" ? "" : c.names);
    }
  }
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(CompletionSessions, FishWrapperAndCompletionScript) {
  if (!onPath("fish")) GTEST_SKIP() << "fish is not installed";
  for (const std::string script : {"tandrel shell-init fish", "tandrel completion fish --no-descriptions"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(script + ": " + c.words);
      // The words as fish would split them: '' is an empty word at the cursor.
      std::string line = c.words.substr(0, c.words.size() - (c.words.ends_with("''") ? 2 : 0));
      auto r = env.Run({"fish", "--no-config", "-c", script + " | source; or exit 9; complete -C '" + line + "'"},
                       repo.path());
      EXPECT_EQ(r.err, "");
      // fish sorts what it offers.
      EXPECT_EQ(sortedLines(r.out), sortedLines(c.names == "\n" ? "" : c.names));
    }
  }
}

// A real tab press in an interactive shell completes the name, and the wrapper then
// moves the shell into that session.
void tabCompletesAndSwitches(const TestEnv& env, const std::vector<std::string>& shell, const std::string& setup,
                             const std::string& repoPath, const std::string& target) {
  PtyProcess sh(env, shell, repoPath, 24, 200);
  sh.Write(setup + "\n");
  sh.Write("echo READY-$((6*7))\n");
  ASSERT_TRUE(sh.WaitFor("READY-42")) << sh.Output();
  sh.Write("tandrel switch br\t");
  ASSERT_TRUE(sh.WaitFor("avo")) << sh.Output();
  sh.Write("\n");
  ASSERT_TRUE(sh.WaitFor("✓ Switched to session: bravo")) << sh.Output();
  sh.Write("echo \"AT:$PWD\"\n");
  EXPECT_TRUE(sh.WaitFor("AT:" + target)) << sh.Output();
  sh.Write("exit\n");
  sh.Wait();
}

TEST_F(CompletionSessions, TabInInteractiveBash) {
  tabCompletesAndSwitches(env, {"bash", "--norc", "--noprofile", "-i"}, "eval \"$(tandrel shell-init)\"",
                          repo.path(), testing_support::StorePath(env, "shop", "bravo"));
}

TEST_F(CompletionSessions, TabInInteractiveZsh) {
  if (!onPath("zsh")) GTEST_SKIP() << "zsh is not installed";
  env.Set("SHELL", "/bin/zsh");
  tabCompletesAndSwitches(env, {"zsh", "-f", "-i"},
                          "autoload -Uz compinit && compinit -u -D && eval \"$(tandrel shell-init)\"", repo.path(),
                          testing_support::StorePath(env, "shop", "bravo"));
}

}  // namespace
