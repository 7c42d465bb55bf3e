// shell-init and the wrapper it prints, run in real bash, zsh and fish against a stand-in
// for the program that hands back hostile folder names and prints hostile output.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/shells.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InteractiveShell;
using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WithoutCarriageReturns;
using testing_support::WriteFile;

// The script for `shell` as `tandrel shell-init <shell>` prints it.
std::string initScript(const TestEnv& env, const std::string& shell) {
  RunResult r = env.Tandrel({"shell-init", shell}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST(ShellInit, PicksTheScriptFromTheWordZshVersionAndShell) {
  TestEnv env;
  const std::string bash = initScript(env, "bash"), zsh = initScript(env, "zsh");
  EXPECT_NE(bash, zsh);
  struct Case {
    std::vector<std::string> words;
    const char* zshVersion;  // nullptr: unset
    const char* shell;
    bool zsh;
  };
  const Case cases[] = {
      {{}, nullptr, "/bin/zsh", true},
      {{}, nullptr, "/usr/bin/zsh", true},
      {{}, nullptr, "/opt/homebrew/bin/zsh", true},
      {{}, nullptr, "/bin/bash", false},
      {{}, nullptr, "/usr/bin/fish", false},
      {{}, nullptr, nullptr, false},
      {{}, "5.9", "/bin/bash", true},
      {{}, "", "/bin/bash", false},
      // A named shell wins over every guess.
      {{"bash"}, "5.9", "/bin/zsh", false},
      {{"zsh"}, nullptr, "/bin/bash", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.words)
                                    << " ZSH_VERSION=" << (c.zshVersion ? c.zshVersion : "(unset)")
                                    << " SHELL=" << (c.shell ? c.shell : "(unset)"));
    TestEnv e;
    if (c.zshVersion != nullptr) e.Set("ZSH_VERSION", std::string(c.zshVersion));
    e.Set("SHELL", c.shell ? std::optional<std::string>(c.shell) : std::nullopt);
    std::vector<std::string> args = {"shell-init"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    RunResult r = e.Tandrel(args, e.home());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.zsh ? zsh : bash);
  }
}

TEST(ShellInit, CarriesTheGeneratedCompletion) {
  TestEnv env;
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    std::string script = initScript(env, shell);
    EXPECT_EQ(script.rfind("# tandrel shell wrapper function\n", 0), 0u);
    // The completion script's code, its loading comments left out.
    std::string completion = env.Tandrel({"completion", shell}, env.home()).out;
    std::string code = completion.substr(completion.find("\n\n") + 2);
    if (std::string(shell) == "zsh") code = code.substr(0, code.find("if [[ ${funcstack[1]}"));
    EXPECT_NE(script.find("\n" + code), std::string::npos) << script;
  }
}

TEST(ShellInit, UnknownShellIsAParserError) {
  TestEnv env;
  const std::string usage =
      "Usage:\n  tandrel shell-init [bash|zsh|fish|powershell] [flags]\n\nFlags:\n  -h, --help   help for shell-init\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"shell-init", "tcsh"}, "Error: invalid argument \"tcsh\" for \"tandrel shell-init\"\n" + usage},
      {{"shell-init", "Bash"}, "Error: invalid argument \"Bash\" for \"tandrel shell-init\"\n" + usage},
      {{"shell-init", "bash", "zsh"}, "Error: accepts at most 1 arg(s), received 2\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = env.Tandrel(c.args, env.home());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // The words are offered for completion.
  RunResult r = env.Tandrel({"__complete", "shell-init", ""}, env.home());
  EXPECT_EQ(r.out, "bash\nzsh\nfish\npowershell\n:4\n");
}

TEST(ShellInit, ScriptsAreUncolouredEvenOnATerminal) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    TestEnv env;
    PtyProcess p(env, {testing_support::TandrelBin(), "shell-init", shell}, env.home());
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_EQ(WithoutCarriageReturns(p.Output()), initScript(env, shell));
    EXPECT_EQ(p.Output().find('\x1b'), std::string::npos);
  }
}

TEST(ShellInit, ScriptsPassTheShellsOwnChecks) {
  TestEnv env;
  if (platform::LookPath("shellcheck").empty()) GTEST_SKIP() << "shellcheck is not installed (scripts/deps)";
  RunResult sc = env.Run({"shellcheck", "--shell=bash", "-"}, env.home(), initScript(env, "bash"));
  EXPECT_EQ(sc.status, 0) << sc.out << sc.err;
  RunResult bash = env.Run({"bash", "-n"}, env.home(), initScript(env, "bash"));
  EXPECT_EQ(bash.status, 0) << bash.err;
  for (const char* shell : {"zsh", "fish"}) {
    if (platform::LookPath(shell).empty()) {
      ADD_FAILURE() << shell << " is not installed (scripts/deps)";
      continue;
    }
    RunResult r = env.Run({shell, "-n"}, env.home(), initScript(env, shell));
    EXPECT_EQ(r.status, 0) << shell << ": " << r.err;
  }
}

// A stand-in for tandrel on PATH: records how the wrapper ran it, prints what the test
// prepared and writes what the test prepared into the handoff file. It never runs what it
// prints.
constexpr const char* kFakeTandrel = R"SH(#!/bin/sh
if [ "$1" = __complete ]; then
  printf '%s\n' "$@" > "$FAKE_DIR/complete-args"
  cat "$FAKE_DIR/complete"
  exit 0
fi
printf '%s\n' "$TANDREL_SHELL_WRAPPER" > "$FAKE_DIR/wrapper"
printf '%s\n' "$TANDREL_HANDOFF_FILE" > "$FAKE_DIR/handoff-file"
printf '%s\n' "$@" > "$FAKE_DIR/args"
if [ -e "$FAKE_DIR/term-shell" ]; then kill -TERM "$PPID"; fi
if [ -e "$FAKE_DIR/wait" ]; then
  echo waiting
  read -r line
fi
if [ -e "$FAKE_DIR/read" ]; then
  IFS= read -r line
  printf '%s' "$line" > "$TANDREL_HANDOFF_FILE"
fi
if [ -e "$FAKE_DIR/output" ]; then cat "$FAKE_DIR/output"; fi
if [ -e "$FAKE_DIR/handoff" ]; then cat "$FAKE_DIR/handoff" > "$TANDREL_HANDOFF_FILE"; fi
exit "$(cat "$FAKE_DIR/status")"
)SH";

// The shell under test runs the printed wrapper from a start folder; a user's own `cd`
// function would leave a mark if the wrapper called it.
class ShellWrapper : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!testing_support::ShellInstalled(shell())) GTEST_SKIP() << shell() << " is not installed (scripts/deps)";
    fakeDir_ = root_ / "fake";
    tmpDir_ = root_ / "tmp";
    start_ = root_ / "start";
    fs::create_directories(fakeDir_);
    fs::create_directories(tmpDir_);
    fs::create_directories(start_);
    WriteFile(root_ / "bin/tandrel", kFakeTandrel, 0755);
    WriteFile(fakeDir_ + "/status", "0\n");

    // The wrapper comes from the real program, for the shell it is meant for.
    wrapper_ = root_ / "wrapper.sh";
    WriteFile(wrapper_, initScript(env_, shell()));

    env_.PrependPath(root_ / "bin");
    env_.Set("FAKE_DIR", fakeDir_);
    env_.Set("TMPDIR", tmpDir_);
    // Elsewhere fish keeps its own files in TMPDIR.
    env_.Set("XDG_RUNTIME_DIR", root_.path());
    env_.Set("WRAPPER", wrapper_);
    env_.Set("PS1", std::string("$ "));
  }

  void TearDown() override {
    if (IsSkipped()) return;
    // Nothing hostile ran, and the temporary file is always gone.
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
      bool mark = !entry.is_directory() && entry.path().filename().string().rfind("pwned", 0) == 0;
      EXPECT_FALSE(mark) << entry.path();
    }
    EXPECT_TRUE(fs::is_empty(tmpDir_)) << "temporary files left in " << tmpDir_;
  }

  const std::string& shell() const { return GetParam(); }
  bool fish() const { return shell() == "fish"; }

  // What the program prints, the folder it hands back (none when nullopt) and its status.
  void programDoes(const std::string& output, std::optional<std::string> handoff, int status = 0) {
    WriteFile(fakeDir_ + "/output", output);
    if (handoff) {
      WriteFile(fakeDir_ + "/handoff", *handoff);
    } else {
      fs::remove(fakeDir_ + "/handoff");
    }
    WriteFile(fakeDir_ + "/status", std::to_string(status) + "\n");
  }

  struct Outcome {
    std::string out;  // what the user saw, before the test's own report
    int rc = -1;      // the wrapper's status
    std::string pwd;  // where the shell ended up
  };

  // Runs `command` (e.g. "tandrel create x") in the shell with the wrapper loaded.
  // `setup` runs before the wrapper is loaded.
  Outcome run(const std::string& command, const std::string& input = "", const std::string& setup = "") {
    std::vector<std::string> argv;
    if (fish()) {
      std::string script = setup +
                           "\nfunction cd; touch pwned-by-user-cd; end\n"
                           "source $WRAPPER\n" +
                           command + "\nprintf '\\n@@%s\\n%s' $status $PWD\n";
      argv = {"fish", "--no-config", "-c", script};
    } else {
      std::string script = setup +
                           "\ncd() { : > pwned-by-user-cd; }\n"
                           ". \"$WRAPPER\"\n" +
                           command + "\nprintf '\\n@@%s\\n%s' \"$?\" \"$PWD\"\n";
      argv = shell() == "zsh" ? std::vector<std::string>{"zsh", "-f", "-c", script}
                              : std::vector<std::string>{"bash", "--norc", "-c", script};
    }
    RunResult r = env_.Run(argv, start_, input);
    EXPECT_EQ(r.err, "") << command;
    Outcome o;
    size_t at = r.out.rfind("\n@@");
    if (at == std::string::npos) {
      ADD_FAILURE() << "no report from the shell: " << r.out;
      return o;
    }
    o.out = r.out.substr(0, at);
    std::string rest = r.out.substr(at + 3);
    size_t nl = rest.find('\n');
    o.rc = std::stoi(rest.substr(0, nl));
    o.pwd = rest.substr(nl + 1);
    return o;
  }

  std::string fakeFile(const std::string& name) { return ReadFile(fakeDir_ + "/" + name); }

  TestEnv env_;
  TempDir root_;
  std::string fakeDir_, tmpDir_, start_, wrapper_;
};

TEST_P(ShellWrapper, MovesIntoHostileFolderNamesAndRunsNothing) {
  const std::vector<std::string> names = {
      "with blank",  "  leading blanks", "trailing blank ", "it's",        "say \"hi\"",    "$HOME", "$(: > pwned)",
      "`: > pwned`", ";: > pwned",       "a && : > pwned",  "| : > pwned", "-leading-dash", "--",    "-",
      "back\\slash", "ends in \\",       "\\n and \\t",     "*",           "[ab]?",         "~",     "#hash",
      "tab\there",   "$'\\x41' ${x}",    "ünï ✓ 🚀",         "{a,b}",
      // Line breaks, which no line of output could carry.
      "line\nbreak", "ends in a line break\n", "\n: > pwned", "\n\n",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE("[" + name + "]");
    std::string target = root_ / ("targets/" + name);
    fs::create_directories(target);
    programDoes("✓ Created session: x\n", target);
    Outcome o = run("tandrel create some work");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.pwd, target);
    EXPECT_EQ(o.out, "✓ Created session: x\n");
    EXPECT_EQ(fakeFile("wrapper"), "1\n");
    EXPECT_EQ(fakeFile("args"), "create\nsome\nwork\n");
    // A file of its own in the temporary folder, gone by now.
    EXPECT_EQ(fakeFile("handoff-file").rfind(tmpDir_ + "/", 0), 0u) << fakeFile("handoff-file");
  }
}

TEST_P(ShellWrapper, RelativeFoldersAreNeverOptionsStackEntriesOrCdpath) {
  // A folder of the same name elsewhere on CDPATH must not win over the one here.
  fs::create_directories(root_ / "elsewhere/sub");
  env_.Set("CDPATH", root_ / "elsewhere");
  for (std::string name : {"sub", "-", "-P", "-L", "+1", "-1", "~", "-q"}) {
    SCOPED_TRACE(name);
    fs::create_directories(start_ + "/" + name);
    programDoes("", name);
    Outcome o = run("tandrel list");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.pwd, start_ + "/" + name);
  }
}

TEST_P(ShellWrapper, NothingPrintedMovesTheShell) {
  std::string elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere + "/scripts");
  struct Case {
    const char* name;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"a failure", "✗ Failed to create session: boom\n", 0},
      // What a command run by `work` prints, a file's "cd" line, a Makefile recipe.
      {"cd lines", "cd " + elsewhere + "\n\ncd " + elsewhere + "\ncd scripts && ls\n", 0},
      // An older program prints the cd line and writes no file: the shell stays put.
      {"an older program", "✓ Switched to session: x\n\ncd " + elsewhere + "\n", 0},
      {"a failing command", "cd " + elsewhere + "\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programDoes(c.output, std::nullopt, c.status);
    Outcome o = run("tandrel work -- make");
    EXPECT_EQ(o.rc, c.status);
    EXPECT_EQ(o.pwd, start_);
    EXPECT_EQ(o.out, c.output);
  }
  programDoes("", std::nullopt);
  EXPECT_EQ(run("tandrel").pwd, start_);
  EXPECT_EQ(fakeFile("args"), "\n");  // run with no words at all
}

TEST_P(ShellWrapper, PassesTheProgramsExitStatusOn) {
  std::string target = root_ / "target";
  fs::create_directories(target);
  programDoes("", target, 3);
  Outcome o = run("tandrel create x");
  EXPECT_EQ(o.rc, 3);
  EXPECT_EQ(o.pwd, target);
}

TEST_P(ShellWrapper, UserShellOptionsChangeNothing) {
  if (fish()) GTEST_SKIP() << "fish has no options that change how scripts read";
  std::string target = root_ / "targets/with blank";
  fs::create_directories(target);
  programDoes("", target, 3);
  // Options people set in their shells that change how scripts read.
  std::string options = shell() == "zsh" ? "setopt ksh_arrays sh_word_split no_unset auto_pushd cdable_vars"
                                         : "set -u; shopt -s cdable_vars";
  Outcome o = run("tandrel create x", "", options);
  EXPECT_EQ(o.rc, 3);
  EXPECT_EQ(o.pwd, target);
}

TEST_P(ShellWrapper, AFolderThatCannotBeEnteredLeavesTheShellWhereItWas) {
  std::vector<std::string> argv;
  if (fish()) {
    argv = {"fish", "--no-config", "-c", "source $WRAPPER; tandrel list; printf '\\n@@%s\\n%s' $status $PWD"};
  } else {
    argv = shell() == "zsh" ? std::vector<std::string>{"zsh", "-f", "-c"}
                            : std::vector<std::string>{"bash", "--norc", "-c"};
    argv.push_back(". \"$WRAPPER\"; tandrel list; printf '\\n@@%s\\n%s' \"$?\" \"$PWD\"");
  }
  // A drive path, as the Windows build hands back under Git Bash or MSYS, is absolute
  // there: it reaches cd as it stands, with no "./" before it (missing here, as no Linux
  // folder is named so).
  for (std::string folder : {root_ / "missing", std::string("C:\\Users\\me\\missing"), std::string("D:/missing")}) {
    SCOPED_TRACE(folder);
    programDoes("", folder);
    RunResult r = env_.Run(argv, start_);
    EXPECT_NE(r.err.find(folder), std::string::npos) << r.err;  // the shell's own complaint
    EXPECT_EQ(r.err.find("./"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\n@@1\n" + start_), std::string::npos) << r.out;
  }
}

TEST_P(ShellWrapper, TheProgramReadsTheShellsInput) {
  std::string target = root_ / "typed folder";
  fs::create_directories(target);
  WriteFile(fakeDir_ + "/read", "");
  Outcome o = run("tandrel", target + "\n");
  EXPECT_EQ(o.pwd, target);
}

TEST_P(ShellWrapper, EveryCommandRunsTheSameWay) {
  std::string target = root_ / "target";
  fs::create_directories(target);
  for (const char* command : {"cleanup", "info", "shell-init", "switch"}) {
    SCOPED_TRACE(command);
    programDoes("shown\ncd /\n", target, 4);
    Outcome o = run(std::string("tandrel ") + command + " arg");
    EXPECT_EQ(o.out, "shown\ncd /\n");
    EXPECT_EQ(o.rc, 4);
    EXPECT_EQ(o.pwd, target);
    EXPECT_EQ(fakeFile("wrapper"), "1\n");
    EXPECT_EQ(fakeFile("args"), std::string(command) + "\narg\n");
  }
}

TEST_P(ShellWrapper, CompletesFromTheCompletionRequest) {
  WriteFile(fakeDir_ + "/complete", "main\tthe main worktree\nfeature-one\tFeature one\nfeature-two\n:4\n");
  InteractiveShell sh(env_, shell(), start_);
  if (shell() == "zsh") sh.Line("autoload -Uz compinit && compinit -u -D");
  sh.Line(fish() ? "source $WRAPPER" : ". \"$WRAPPER\"");

  // Session names after cleanup and switch come from the completion request, filtered by
  // what is typed.
  sh.Type("tandrel cleanup feature-o\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "cleanup\nfeature-one\n");
  EXPECT_EQ(fakeFile("complete-args"), "__complete\ncleanup\nfeature-o\n");

  sh.Type("tandrel switch feature-t\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "switch\nfeature-two\n");
  EXPECT_EQ(fakeFile("complete-args"), "__complete\nswitch\nfeature-t\n");

  // The first word too.
  WriteFile(fakeDir_ + "/complete", "shell-init\tOutput shell integration script\n:4\n");
  sh.Type("tandrel shell-i\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "shell-init\n");
  EXPECT_EQ(fakeFile("complete-args"), "__complete\nshell-i\n");
  EXPECT_EQ(sh.Exit(), 0) << sh.Output();
}

TEST_P(ShellWrapper, CtrlCStillRemovesTheTemporaryFile) {
  WriteFile(fakeDir_ + "/wait", "");
  InteractiveShell sh(env_, shell(), start_);
  sh.Line(fish() ? "source $WRAPPER" : ". \"$WRAPPER\"");
  if (shell() == "bash") sh.Line("trap 'echo user trap' INT");
  sh.Type("tandrel create x\r");
  ASSERT_TRUE(sh.WaitFor("waiting"));
  sh.Interrupt();
  InteractiveShell::State state = sh.Report();
  EXPECT_EQ(state.status, 130);
  EXPECT_EQ(state.pwd, start_);
  if (fish()) {
    EXPECT_TRUE(fs::is_empty(tmpDir_));
  } else {
    // bash and zsh keep one file for the shell's life: the one the program was given.
    std::string handoff = fakeFile("handoff-file");
    handoff.pop_back();  // the line break
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(tmpDir_), fs::directory_iterator()),
              std::vector<fs::path>{handoff});
  }
  if (shell() == "bash") {
    // The user's own trap is back.
    sh.Line("trap -p INT");
    EXPECT_NE(sh.Output().find("trap -- 'echo user trap' SIGINT"), std::string::npos) << sh.Output();
  }
  // The next call hands over a folder as ever; the file goes when the shell ends.
  fs::remove(fakeDir_ + "/wait");
  std::string target = root_ / "target";
  fs::create_directories(target);
  programDoes("", target);
  sh.Line("tandrel create x");
  EXPECT_EQ(sh.Report().pwd, target);
  EXPECT_EQ(sh.Exit(), 0) << sh.Output();
}

// The terminal is closed while the program runs: the shell ends, and the temporary file
// goes with it (bash's exit trap of the user's still runs).
TEST_P(ShellWrapper, ClosingTheTerminalStillRemovesTheTemporaryFile) {
  WriteFile(fakeDir_ + "/wait", "");
  InteractiveShell sh(env_, shell(), start_);
  sh.Line(fish() ? "source $WRAPPER" : ". \"$WRAPPER\"");
  if (shell() == "bash") sh.Line("trap 'echo ran > \"$FAKE_DIR/exit-trap\"' EXIT");
  sh.Type("tandrel create x\r");
  ASSERT_TRUE(sh.WaitFor("waiting"));
  std::string handoff = fakeFile("handoff-file");
  handoff.pop_back();  // the line break
  EXPECT_TRUE(fs::exists(handoff));

  EXPECT_NE(sh.HangUp(), -1) << sh.Output();
  EXPECT_FALSE(fs::exists(handoff));
  if (shell() == "bash") {
    EXPECT_EQ(fakeFile("exit-trap"), "ran\n");
  }
}

// The shell is told to end (TERM) while the program runs. Interactive bash and zsh take
// no notice, as always; fish ends, once the program has. The temporary file goes.
TEST_P(ShellWrapper, TermStillRemovesTheTemporaryFile) {
  WriteFile(fakeDir_ + "/wait", "");
  WriteFile(fakeDir_ + "/term-shell", "");
  InteractiveShell sh(env_, shell(), start_);
  sh.Line(fish() ? "source $WRAPPER" : ". \"$WRAPPER\"");
  if (shell() == "bash") sh.Line("trap 'echo user trap' EXIT");
  sh.Type("tandrel create x\r");
  ASSERT_TRUE(sh.WaitFor("waiting"));
  sh.Type("\r");  // the line the program waits for
  if (fish()) {
    EXPECT_EQ(sh.Wait(), 128 + SIGTERM) << sh.Output();
    EXPECT_TRUE(fs::is_empty(tmpDir_));
    return;
  }
  EXPECT_EQ(sh.Report().pwd, start_);
  if (shell() == "bash") {
    // The user's own exit trap is still there, after the removal of the shell's file.
    sh.Line("trap -p EXIT");
    EXPECT_NE(sh.Output().find("\necho user trap' EXIT"), std::string::npos) << sh.Output();
  }
  size_t before = sh.Output().size();
  EXPECT_EQ(sh.Exit(), 0) << sh.Output();
  EXPECT_TRUE(fs::is_empty(tmpDir_));
  if (shell() == "bash") {
    EXPECT_NE(sh.OutputSince(before).find("user trap\n"), std::string::npos) << sh.Output();
  }
}

// bash and zsh keep one handoff file for the shell's life and empty it for each call. A
// file that went or was replaced between calls (by a link, a pipe, a folder) is never
// written through or read: the next call makes a new one and leaves the stranger be.
TEST_P(ShellWrapper, AHandoffFileThatWentOrWasReplacedIsMadeAgain) {
  if (fish()) GTEST_SKIP() << "fish makes a file for each call";
  std::string target = root_ / "target", elsewhere = root_ / "elsewhere", victim = root_ / "victim";
  fs::create_directories(target);
  fs::create_directories(elsewhere);
  env_.Set("TARGET", target);
  env_.Set("ELSEWHERE", elsewhere);
  env_.Set("VICTIM", victim);
  struct Case {
    const char* name;
    const char* change;
    bool sameFile;
  };
  const Case cases[] = {
      {"removed", "rm -f -- \"$f\"", false},
      {"a link to a file", "rm -f -- \"$f\"; ln -s \"$VICTIM\" \"$f\"", false},
      {"a link to a folder", "rm -f -- \"$f\"; ln -s \"$ELSEWHERE\" \"$f\"", false},
      {"a named pipe", "rm -f -- \"$f\"; mkfifo \"$f\"", false},
      {"a folder", "rm -f -- \"$f\"; mkdir \"$f\"", false},
      // As a call cut short may leave it: emptied, and used again.
      {"holding a folder", "printf %s \"$ELSEWHERE\" >| \"$f\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(victim, elsewhere);
    programDoes("", std::nullopt);
    // A call that hands back nothing, then one that hands back the target.
    Outcome o = run(std::string("tandrel list\n"
                                "f=$(cat \"$FAKE_DIR/handoff-file\")\n") +
                    c.change +
                    "\n"
                    "tandrel list\n"
                    "printf '%s\\n' \"$PWD\" > \"$FAKE_DIR/pwd\"\n"
                    "printf '%s' \"$TARGET\" > \"$FAKE_DIR/handoff\"\n"
                    "tandrel list\n"
                    "printf '%s\\n' \"$f\" > \"$FAKE_DIR/first-file\"");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(fakeFile("pwd"), start_ + "\n");
    EXPECT_EQ(o.pwd, target);
    EXPECT_EQ(ReadFile(victim), elsewhere);
    std::string first = fakeFile("first-file"), last = fakeFile("handoff-file");
    EXPECT_EQ(last.rfind(tmpDir_ + "/", 0), 0u) << last;
    EXPECT_EQ(first == last, c.sameFile) << first << last;
    // What stood in the file's place is still there, untouched.
    first.pop_back();
    if (!c.sameFile && std::string(c.name) != "removed") {
      EXPECT_TRUE(fs::exists(fs::symlink_status(first)));
      fs::remove_all(first);
    }
  }
}

// The shell's file goes when it exits, through its own exit handling beside the user's,
// which still runs, once, whenever the user set it; calls in subshells touch neither.
TEST_P(ShellWrapper, TheUsersExitHandlingStillRunsAndTheFileGoesAtExit) {
  if (fish()) GTEST_SKIP() << "fish makes a file for each call";
  programDoes("", std::nullopt);
  const std::string calls =
      "tandrel list\n"
      "(tandrel list)\n"
      "echo \"$(tandrel list)\"\n"
      "tandrel list | cat\n";
  std::vector<std::string> argv;
  std::vector<std::string> userLines;
  if (shell() == "bash") {
    argv = {"bash", "--norc", "-c",
            "trap 'echo user exit 1' EXIT\n"
            ". \"$WRAPPER\"\n" +
                calls +
                // Set after the wrapper's: the file still goes.
                "trap 'echo user exit 2' EXIT\n" + calls + "echo end"};
    userLines = {"user exit 2\n"};
  } else {
    argv = {"zsh", "-f", "-c",
            "trap 'echo user exit trap' EXIT\n"
            "zshexit() { echo user zshexit; }\n"
            "autoload -Uz add-zsh-hook\n"
            "user_hook() { echo user hook; }\n"
            "add-zsh-hook zshexit user_hook\n"
            ". \"$WRAPPER\"\n" +
                calls + "echo end"};
    userLines = {"user exit trap\n", "user zshexit\n", "user hook\n"};
  }
  RunResult r = env_.Run(argv, start_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Nothing of the user's ran before the end (the echoed $(...) gives empty lines).
  size_t end = r.out.find_first_not_of('\n');
  ASSERT_EQ(r.out.compare(end, 4, "end\n"), 0) << r.out;
  std::string atExit = r.out.substr(end + 4);
  for (const std::string& line : userLines) {
    size_t at = atExit.find(line);
    EXPECT_NE(at, std::string::npos) << atExit;
    if (at != std::string::npos) atExit.erase(at, line.size());
  }
  EXPECT_EQ(atExit, "");  // each once, and nothing else
  // TearDown: the temporary folder is empty.
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellWrapper, testing::ValuesIn(testing_support::kWrapperShells),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
