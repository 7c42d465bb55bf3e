// Shell completion: the request protocol, and the printed scripts in real bash and zsh.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"

namespace {

using testing_support::PtyProcess;
using testing_support::TestEnv;

// An environment whose PATH finds the built program by its name, as users run it.
struct CompletionEnv : TestEnv {
  CompletionEnv() { PrependPath(std::filesystem::path(testing_support::TandrelBin()).parent_path().string()); }
};

bool onPath(const TestEnv& env, const std::string& program) {
  return env.Run({"sh", "-c", "command -v " + program}, env.home()).status == 0;
}

TEST(CliCompletion, RequestProtocol) {
  TestEnv env;
  // cleanup's flags around --help and -h.
  const std::string kCleanupAll = "--all\tRemove ALL worktrees except main/master (bulk cleanup)\n";
  const std::string kCleanupDryRun = "--dry-run\tWith --merged: list the finished sessions and change nothing\n";
  const std::string kCleanupLast =
      "--include-empty\tWith --merged: remove sessions with no commits of their own too\n"
      "--merged\tRemove the sessions whose work is finished (merged, squash-merged, gone)\n"
      "--no-teardown\tRemove without running the repository's teardown commands\n"
      ":4\n";
  struct Case {
    std::vector<std::string> words;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"config", "p"}, "path\tShow config file path\n:4\n"},
      {{"c"},
       "checkout\tCheckout an existing branch into a new worktree\n"
       "cleanup\tRemove worktree and optionally delete branch\n"
       "completion\tGenerate the autocompletion script for the specified shell\n"
       "config\tShow tandrel configuration\n"
       "create\tCreate a new session\n:4\n"},
      // help and completion are offered, the hidden request command is not.
      {{"h"}, "help\tHelp about any command\n:4\n"},
      {{"__"}, ":4\n"},
      {{"completion", ""},
       "bash\tGenerate the autocompletion script for bash\n"
       "fish\tGenerate the autocompletion script for fish\n"
       "powershell\tGenerate the autocompletion script for powershell\n"
       "zsh\tGenerate the autocompletion script for zsh\n:4\n"},
      // Flags walk like dispatch does, and the walk skips them.
      {{"--help", "config", "i"}, "init\tCreate default config file\n:4\n"},
      {{"cleanup", "--"}, kCleanupAll + kCleanupDryRun + "--help\thelp for cleanup\n" + kCleanupLast},
      {{"cleanup", "-"},
       kCleanupAll + kCleanupDryRun + "--help\thelp for cleanup\n-h\thelp for cleanup\n" + kCleanupLast},
      {{"cleanup", "--all", "--"}, kCleanupDryRun + "--help\thelp for cleanup\n" + kCleanupLast},
      {{"completion", "zsh", "--n"}, "--no-descriptions\tdisable completion descriptions\n:4\n"},
      // After "--" nothing is a flag.
      {{"work", "--", "-"}, ":0\n"},
      // help completes the command path below it.
      {{"help", "con"}, "config\tShow tandrel configuration\n:4\n"},
      {{"help", "config", ""}, "init\tCreate default config file\npath\tShow config file path\n:4\n"},
      // Free words: file names where the command takes them, nothing where it has no use for them.
      {{"work", ""}, ":0\n"},
      {{"work", "make", ""}, ":0\n"},
      // Branches, never files (none here, outside a repository).
      {{"checkout", ""}, ":4\n"},
      {{"checkout", "x", ""}, ":4\n"},
      {{"version", ""}, ":4\n"},
      {{"config", "path", ""}, ":4\n"},
      // A word that names no command leaves nothing to offer.
      {{"foo", ""}, ":1\n"},
      {{}, ":4\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"__complete"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(testing::PrintToString(args));
    auto r = env.Tandrel(args, env.home());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    if (c.words.empty()) {
      // No words at all: the root's commands.
      EXPECT_EQ(r.out.substr(0, 9), "checkout\t");
      EXPECT_NE(r.out.find("\nwork\tExecute a command in a selected worktree session\n:4\n"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

// checkout (and create's --base) offers the local branches, then the remote-tracking
// ones; a remote's HEAD is no branch.
TEST(CliCompletion, CheckoutOffersLocalAndRemoteBranches) {
  testing_support::RepoSetup f;
  testing_support::TempDir side;
  f.env.Git(side.path(), {"init", "-q", "--bare", side / "origin.git"});
  f.repo.Git({"remote", "add", "origin", side / "origin.git"});
  f.repo.Git({"branch", "feature/a"});
  f.repo.Git({"push", "-q", "origin", "main:refs/heads/feature/b", "main:refs/heads/main"});
  f.repo.Git({"remote", "set-head", "origin", "main"});
  struct Case {
    std::string word, out;
  };
  const std::vector<Case> cases = {
      {"", "feature/a\nmain\norigin/feature/b\norigin/main\n:4\n"},
      {"f", "feature/a\n:4\n"},
      {"origin/f", "origin/feature/b\n:4\n"},
      {"x", ":4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    auto r = f.env.Tandrel({"__complete", "checkout", c.word}, f.repo.path());
    EXPECT_EQ(r.out, c.out);
    // create's --base takes the same names, after words of the description too.
    EXPECT_EQ(f.env.Tandrel({"__complete", "create", "fix", "it", "--base", c.word}, f.repo.path()).out, c.out);
  }
}

TEST(CliCompletion, ScriptsNameTheProgram) {
  TestEnv env;
  const std::vector<std::pair<std::string, std::string>> shells = {
      {"bash", "complete -o default -F __tandrel_complete tandrel\n"},
      {"zsh", "    compdef _tandrel tandrel\nfi\n"},
      {"fish", "complete -c tandrel -f -a '(__tandrel_complete)'\n"},
      {"powershell", "'ParameterValue', $description)\n    }\n}\n"},
  };
  for (const auto& [shell, ending] : shells) {
    SCOPED_TRACE(shell);
    auto r = env.Tandrel({"completion", shell}, env.home());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.out.size(), ending.size());
    EXPECT_EQ(r.out.substr(r.out.size() - ending.size()), ending);
    for (const char* placeholder : {"@PROG@", "@FUNC@", "@DESCRIBE@"}) {
      EXPECT_EQ(r.out.find(placeholder), std::string::npos) << placeholder;
    }
  }
}

// PowerShell cannot run here, so its script is read as text. The pattern that lets a name
// go in without quotes is tried on names (ASCII ones, where .NET's \w and ECMAScript's
// agree), and what is inserted is always the word made of the name.
TEST(CliCompletion, PowerShellQuotesEveryNameThatIsNotPlain) {
  TestEnv env;
  auto r = env.Tandrel({"completion", "powershell"}, env.home());
  const std::string marker = "if ($name -cnotmatch '";
  size_t at = r.out.find(marker);
  ASSERT_NE(at, std::string::npos) << r.out;
  at += marker.size();
  const std::regex plain(r.out.substr(at, r.out.find("')", at) - at));
  for (const char* name : {"main", "feature/fix-login", "v1.2", "a=b", "--all", "-h"}) {
    EXPECT_TRUE(std::regex_match(name, plain)) << name;
  }
  for (const char* name : {"$(touch x)", "a b", "it's", "@x", "--%", "-a.b", "x;y", "`x", "#x", "~x", "a,b", "(x)",
                           "{x}", "a|b", "a&b", ">x", "\"x\"", "$x", ""}) {
    EXPECT_FALSE(std::regex_match(name, plain)) << name;
  }
  for (const char* line : {
           "        $word = $name\n",
           "            $word = \"'\" + ($name -replace \"['\\u2018-\\u201B]\", '$0$0') + \"'\"\n",
           "        $text = if ($noSpace) { $word } else { \"$word \" }\n",
           "[System.Management.Automation.CompletionResult]::new($text, $name, 'ParameterValue', $description)\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

TEST(CliCompletion, BashScriptPassesShellcheck) {
  CompletionEnv env;
  if (!onPath(env, "shellcheck")) GTEST_SKIP() << "shellcheck is not installed";
  for (const char* flag : {"", " --no-descriptions"}) {
    auto r =
        env.Run({"sh", "-c", std::string("tandrel completion bash") + flag + " | shellcheck -s bash -"}, env.home());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

// Calls the bash completion function with these words, the last one at the cursor,
// and prints COMPREPLY one entry a line.
std::string bashComplete(const TestEnv& env, const std::string& words, const std::string& flags = "",
                         int compType = 9) {
  std::string program = "source <(tandrel completion bash" + flags + ") || exit 9\n" + "COMP_WORDS=(" + words +
                        ")\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\nCOMP_TYPE=" + std::to_string(compType) +
                        "\n__tandrel_complete\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  auto r = env.Run({"bash", "--norc", "--noprofile", "-c", program}, env.home());
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(CliCompletion, BashFunctionFillsCompreply) {
  CompletionEnv env;
  EXPECT_EQ(bashComplete(env, "tandrel config p"), "path\n");
  EXPECT_EQ(bashComplete(env, "tandrel vers"), "version\n");
  EXPECT_EQ(bashComplete(env, "tandrel cleanup --a"), "--all\n");
  EXPECT_EQ(bashComplete(env, "tandrel --help completion z"), "zsh\n");
  // Several candidates are listed with their descriptions, in one column.
  EXPECT_EQ(bashComplete(env, "tandrel c"),
            "checkout    (Checkout an existing branch into a new worktree)\n"
            "cleanup     (Remove worktree and optionally delete branch)\n"
            "completion  (Generate the autocompletion script for the specified shell)\n"
            "config      (Show tandrel configuration)\n"
            "create      (Create a new session)\n");
  // Bare names without descriptions, and for menu completion that inserts them.
  const std::string names = "checkout\ncleanup\ncompletion\nconfig\ncreate\n";
  EXPECT_EQ(bashComplete(env, "tandrel c", " --no-descriptions"), names);
  EXPECT_EQ(bashComplete(env, "tandrel c", "", 37), names);
  // Nothing for a word that names no command, or past the last word a command takes.
  EXPECT_EQ(bashComplete(env, "tandrel foo ''"), "\n");
  EXPECT_EQ(bashComplete(env, "tandrel checkout x ''"), "\n");
}

// Calls the zsh completion function with stand-ins for the completion system's
// builtins, which only work inside a live completion.
std::string zshComplete(const TestEnv& env, const std::string& words, const std::string& flags = "") {
  std::string program =
      "compdef() { : }\n"
      "_describe() { print -rl -- \"${(@P)4}\"; shift 4; (( $# )) && print -r -- \"options:$*\" }\n"
      "_files() { print -r -- FILES }\n"
      "source <(tandrel completion zsh" +
      flags + ") || exit 9\nwords=(" + words + ")\nCURRENT=${#words}\n_tandrel\n";
  auto r = env.Run({"zsh", "-f", "-c", program}, env.home());
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST(CliCompletion, ZshFunctionDescribesCandidates) {
  CompletionEnv env;
  if (!onPath(env, "zsh")) GTEST_SKIP() << "zsh is not installed";
  EXPECT_EQ(zshComplete(env, "tandrel config p"), "path:Show config file path\n");
  EXPECT_EQ(zshComplete(env, "tandrel vers"), "version:Show version information\n");
  EXPECT_EQ(zshComplete(env, "tandrel cleanup --a"), "--all:Remove ALL worktrees except main/master (bulk cleanup)\n");
  EXPECT_EQ(zshComplete(env, "tandrel 'conf'"), "config:Show tandrel configuration\n");
  EXPECT_EQ(zshComplete(env, "tandrel c", " --no-descriptions"), "checkout\ncleanup\ncompletion\nconfig\ncreate\n");
  // File names where the command takes free words; nothing after an unknown command.
  EXPECT_EQ(zshComplete(env, "tandrel work ''"), "FILES\n");
  EXPECT_EQ(zshComplete(env, "tandrel foo ''"), "");
  EXPECT_EQ(zshComplete(env, "tandrel version ''"), "");
}

TEST(CliCompletion, ZshLoadsTheScriptFromFpathAndBySourcing) {
  CompletionEnv env;
  if (!onPath(env, "zsh")) GTEST_SKIP() << "zsh is not installed";
  std::string dir = env.home() + "/zfunc";
  auto script = env.Tandrel({"completion", "zsh"}, env.home());
  testing_support::WriteFile(dir + "/_tandrel", script.out);
  auto r = env.Run({"zsh", "-f", "-c",
                    "fpath=(" + dir + " $fpath); autoload -U compinit; compinit -u -D; print -r -- $_comps[tandrel]"},
                   env.home());
  EXPECT_EQ(r.out, "_tandrel\n");
  EXPECT_EQ(r.err, "");
  r = env.Run({"zsh", "-f", "-c",
               "autoload -U compinit; compinit -u -D; source <(tandrel completion zsh); print -r -- $_comps[tandrel]"},
              env.home());
  EXPECT_EQ(r.out, "_tandrel\n");
  EXPECT_EQ(r.err, "");
}

// Asks fish for the completions of a command line, as it does for a tab.
std::string fishComplete(const TestEnv& env, const std::string& line, const std::string& flags = "") {
  auto r = env.Run({"fish", "--no-config", "-c",
                    "tandrel completion fish" + flags + " | source; or exit 9; complete -C '" + line + "'"},
                   env.home());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST(CliCompletion, FishCompletesFromTheScript) {
  CompletionEnv env;
  if (!onPath(env, "fish")) GTEST_SKIP() << "fish is not installed";
  testing_support::WriteFile(env.home() + "/notes.txt", "");
  EXPECT_EQ(fishComplete(env, "tandrel config p"), "path\tShow config file path\n");
  EXPECT_EQ(fishComplete(env, "tandrel vers"), "version\tShow version information\n");
  EXPECT_EQ(fishComplete(env, "tandrel cleanup --a"),
            "--all\tRemove ALL worktrees except main/master (bulk cleanup)\n");
  EXPECT_EQ(fishComplete(env, "tandrel c", " --no-descriptions"), "checkout\ncleanup\ncompletion\nconfig\ncreate\n");
  EXPECT_EQ(fishComplete(env, "tandrel work no"), "notes.txt\n");
  EXPECT_EQ(fishComplete(env, "tandrel version no"), "");
  EXPECT_EQ(fishComplete(env, "tandrel foo no"), "");
}

// Types into a real interactive shell on a terminal. A shell function of the
// program's name stands in for the program, so that each completed line shows
// what it would run; the scripts must still reach the program itself.
void typeAndExpect(PtyProcess& shell, const std::string& keys, const std::string& expected) {
  shell.Write(keys);
  EXPECT_TRUE(shell.WaitFor(expected)) << "typed " << testing::PrintToString(keys) << "\n" << shell.Output();
}

TEST(CliCompletion, InteractiveBash) {
  CompletionEnv env;
  PtyProcess bash(env, {"bash", "--norc", "--noprofile", "-i"}, env.home(), 24, 120);
  bash.Write("PS1='$ '; source <(tandrel completion bash); tandrel() { echo \"RAN:$*.\"; }; echo READY\"\"1\n");
  ASSERT_TRUE(bash.WaitFor("READY1")) << bash.Output();
  typeAndExpect(bash, "tandrel config p\t\n", "RAN:config path.");
  typeAndExpect(bash, "tandrel vers\t\n", "RAN:version.");
  typeAndExpect(bash, "tandrel cleanup --a\t\n", "RAN:cleanup --all.");
  // Two tabs list the candidates with their descriptions.
  typeAndExpect(bash, "tandrel c\t\t", "(Remove worktree and optionally delete branch)");
  bash.Write(
      "\x15"
      "exit\n");
  EXPECT_EQ(bash.Wait(), 0);
}

TEST(CliCompletion, InteractiveZsh) {
  CompletionEnv env;
  if (!onPath(env, "zsh")) GTEST_SKIP() << "zsh is not installed";
  PtyProcess zsh(env, {"zsh", "-f", "-i"}, env.home(), 24, 120);
  zsh.Write(
      "PS1='%% '; autoload -U compinit; compinit -u -D; source <(tandrel completion zsh); "
      "tandrel() { print -r -- \"RAN:$*.\" }; print READY''1\n");
  ASSERT_TRUE(zsh.WaitFor("READY1")) << zsh.Output();
  typeAndExpect(zsh, "tandrel config p\t\n", "RAN:config path.");
  typeAndExpect(zsh, "tandrel vers\t\n", "RAN:version.");
  typeAndExpect(zsh, "tandrel cleanup --a\t\n", "RAN:cleanup --all.");
  typeAndExpect(zsh, "tandrel c\t", "-- Remove worktree and optionally delete branch");
  zsh.Write(
      "\x15"
      "exit\n");
  EXPECT_EQ(zsh.Wait(), 0);
}

}  // namespace
