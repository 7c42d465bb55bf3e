// shell-init and the wrapper it prints, run in real bash and zsh against a stand-in for
// the program that prints hostile folder names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/harness.h"
#include "support/pty.h"
#include "utils/shell.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WriteFile;

std::string withoutCarriageReturns(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

TEST(ShellInit, PicksTheScriptFromZshVersionAndShell) {
  struct Case {
    const char* zshVersion;  // nullptr: unset
    const char* shell;
    bool zsh;
  };
  const Case cases[] = {
      {nullptr, "/bin/zsh", true},   {nullptr, "/usr/bin/zsh", true}, {nullptr, "/usr/local/bin/zsh", false},
      {nullptr, "/bin/bash", false}, {nullptr, nullptr, false},       {"5.9", "/bin/bash", true},
      {"", "/bin/bash", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ZSH_VERSION=" << (c.zshVersion ? c.zshVersion : "(unset)")
                                    << " SHELL=" << (c.shell ? c.shell : "(unset)"));
    TestEnv env;
    if (c.zshVersion != nullptr) env.Set("ZSH_VERSION", std::string(c.zshVersion));
    env.Set("SHELL", c.shell ? std::optional<std::string>(c.shell) : std::nullopt);
    RunResult r = env.Tandrel({"shell-init"}, env.home());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.zsh ? utils::ZshInitScript() : utils::BashInitScript());
  }
}

TEST(ShellInit, ScriptsAreUncolouredEvenOnATerminal) {
  for (const char* shell : {"/bin/bash", "/bin/zsh"}) {
    SCOPED_TRACE(shell);
    TestEnv env;
    env.Set("SHELL", std::string(shell));
    PtyProcess p(env, {testing_support::TandrelBin(), "shell-init"}, env.home());
    EXPECT_EQ(p.Wait(), 0);
    std::string out = withoutCarriageReturns(p.Output());
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.rfind("# tandrel shell wrapper function\n", 0), 0u);
    EXPECT_EQ(out, std::string(shell) == "/bin/zsh" ? utils::ZshInitScript() : utils::BashInitScript());
  }
}

TEST(ShellInit, ScriptsPassTheShellsOwnChecks) {
  TestEnv env;
  if (platform::LookPath("shellcheck").empty()) GTEST_SKIP() << "shellcheck is not installed (scripts/deps)";
  RunResult sc = env.Run({"shellcheck", "--shell=bash", "-"}, env.home(), std::string(utils::BashInitScript()));
  EXPECT_EQ(sc.status, 0) << sc.out << sc.err;
  RunResult bash = env.Run({"bash", "-n"}, env.home(), std::string(utils::BashInitScript()));
  EXPECT_EQ(bash.status, 0) << bash.err;
  if (platform::LookPath("zsh").empty()) GTEST_SKIP() << "zsh is not installed (scripts/deps)";
  RunResult zsh = env.Run({"zsh", "-n"}, env.home(), std::string(utils::ZshInitScript()));
  EXPECT_EQ(zsh.status, 0) << zsh.err;
}

// A stand-in for tandrel on PATH: records how the wrapper ran it, then prints what the
// test prepared. It never runs what it prints.
constexpr const char* kFakeTandrel = R"SH(#!/bin/sh
if [ "$1" = __complete ]; then
  printf '%s\n' "$@" > "$FAKE_DIR/complete-args"
  cat "$FAKE_DIR/complete"
  exit 0
fi
printf '%s\n' "$TANDREL_SHELL_WRAPPER" > "$FAKE_DIR/wrapper"
printf '%s\n' "$@" > "$FAKE_DIR/args"
if [ -e "$FAKE_DIR/wait" ]; then
  echo waiting
  read -r line
fi
if [ -e "$FAKE_DIR/read" ]; then
  IFS= read -r line
  printf '\ncd %s\n' "$line"
fi
if [ -e "$FAKE_DIR/output" ]; then cat "$FAKE_DIR/output"; fi
exit "$(cat "$FAKE_DIR/status")"
)SH";

// The shell under test runs the printed wrapper from a start folder; a user's own `cd`
// function would leave a mark if the wrapper called it.
class ShellWrapper : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (platform::LookPath(shell()).empty()) GTEST_SKIP() << shell() << " is not installed (scripts/deps)";
    fakeDir_ = root_ / "fake";
    tmpDir_ = root_ / "tmp";
    start_ = root_ / "start";
    fs::create_directories(fakeDir_);
    fs::create_directories(tmpDir_);
    fs::create_directories(start_);
    WriteFile(root_ / "bin/tandrel", kFakeTandrel, 0755);
    WriteFile(fakeDir_ + "/status", "0\n");

    // The wrapper comes from the real program, for the shell it is meant for.
    env_.Set("SHELL", std::string(shell() == "zsh" ? "/bin/zsh" : "/bin/bash"));
    RunResult init = env_.Tandrel({"shell-init"}, root_.path());
    ASSERT_EQ(init.status, 0) << init.err;
    wrapper_ = root_ / "wrapper.sh";
    WriteFile(wrapper_, init.out);

    env_.PrependPath(root_ / "bin");
    env_.Set("FAKE_DIR", fakeDir_);
    env_.Set("TMPDIR", tmpDir_);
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

  void programPrints(const std::string& output, int status = 0) {
    WriteFile(fakeDir_ + "/output", output);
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
    std::string script = setup +
                         "\ncd() { : > pwned-by-user-cd; }\n"
                         ". \"$WRAPPER\"\n" +
                         command + "\nprintf '\\n@@%s\\n%s' \"$?\" \"$PWD\"\n";
    std::vector<std::string> argv = shell() == "zsh" ? std::vector<std::string>{"zsh", "-f", "-c", script}
                                                     : std::vector<std::string>{"bash", "--norc", "-c", script};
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
  };
  for (const std::string& name : names) {
    SCOPED_TRACE("[" + name + "]");
    std::string target = root_ / ("targets/" + name);
    fs::create_directories(target);
    programPrints("✓ Created session: x\n\ncd " + target + "\n");
    Outcome o = run("tandrel create some work");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.pwd, target);
    EXPECT_EQ(o.out, "✓ Created session: x\n\ncd " + target + "\n");
    EXPECT_EQ(fakeFile("wrapper"), "1\n");
    EXPECT_EQ(fakeFile("args"), "create\nsome\nwork\n");
  }
}

TEST_P(ShellWrapper, RelativeFoldersAreNeverOptionsStackEntriesOrCdpath) {
  // A folder of the same name elsewhere on CDPATH must not win over the one here.
  fs::create_directories(root_ / "elsewhere/sub");
  env_.Set("CDPATH", root_ / "elsewhere");
  for (std::string name : {"sub", "-", "-P", "-L", "+1", "-1", "~", "-q"}) {
    SCOPED_TRACE(name);
    fs::create_directories(start_ + "/" + name);
    programPrints("\ncd " + name + "\n");
    Outcome o = run("tandrel list");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.pwd, start_ + "/" + name);
    EXPECT_EQ(o.out, "\ncd " + name + "\n");
  }
}

TEST_P(ShellWrapper, WithoutACdLineTheShellStays) {
  programPrints("✗ Failed to create session: boom\n");
  Outcome o = run("tandrel");
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.pwd, start_);
  EXPECT_EQ(o.out, "✗ Failed to create session: boom\n");
  EXPECT_EQ(fakeFile("args"), "\n");  // run with no words at all

  // Lines that merely contain "cd " do not count.
  programPrints("  cd " + root_.path() + "\nxcd " + root_.path() + "\n");
  EXPECT_EQ(run("tandrel list").pwd, start_);
}

TEST_P(ShellWrapper, TheLastCdLineWins) {
  std::string first = root_ / "first", last = root_ / "last";
  fs::create_directories(first);
  fs::create_directories(last);
  programPrints("cd " + first + "\nworking...\ncd " + last + "\n  cd " + first + "\nxcd " + first + "\ndone\n");
  Outcome o = run("tandrel work s make");
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.pwd, last);
}

TEST_P(ShellWrapper, PassesTheProgramsExitStatusOn) {
  std::string target = root_ / "target";
  fs::create_directories(target);
  programPrints("\ncd " + target + "\n", 3);
  Outcome o = run("tandrel create x");
  EXPECT_EQ(o.rc, 3);
  EXPECT_EQ(o.pwd, target);

  programPrints("nothing\n", 7);
  o = run("tandrel switch x");
  EXPECT_EQ(o.rc, 7);
  EXPECT_EQ(o.pwd, start_);
}

TEST_P(ShellWrapper, UserShellOptionsChangeNothing) {
  std::string target = root_ / "targets/with blank";
  fs::create_directories(target);
  programPrints("\ncd " + target + "\n", 3);
  // Options people set in their shells that change how scripts read.
  std::string options = shell() == "zsh" ? "setopt ksh_arrays sh_word_split no_unset auto_pushd cdable_vars"
                                         : "set -u; shopt -s cdable_vars";
  Outcome o = run("tandrel create x", "", options);
  EXPECT_EQ(o.rc, 3);
  EXPECT_EQ(o.pwd, target);
}

TEST_P(ShellWrapper, AFolderThatCannotBeEnteredLeavesTheShellWhereItWas) {
  programPrints("\ncd " + root_ / "missing" + "\n");
  std::vector<std::string> argv =
      shell() == "zsh" ? std::vector<std::string>{"zsh", "-f", "-c"} : std::vector<std::string>{"bash", "--norc", "-c"};
  argv.push_back(". \"$WRAPPER\"; tandrel list; printf '\\n@@%s\\n%s' \"$?\" \"$PWD\"");
  RunResult r = env_.Run(argv, start_);
  EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;  // the shell's own complaint
  EXPECT_NE(r.out.find("\n@@1\n" + start_), std::string::npos) << r.out;
}

TEST_P(ShellWrapper, TheProgramReadsTheTerminalsInput) {
  std::string target = root_ / "typed folder";
  fs::create_directories(target);
  WriteFile(fakeDir_ + "/read", "");
  Outcome o = run("tandrel", target + "\n");
  EXPECT_EQ(o.pwd, target);
}

TEST_P(ShellWrapper, CleanupInfoAndShellInitAreNotCaptured) {
  std::string target = root_ / "target";
  fs::create_directories(target);
  for (const char* command : {"cleanup", "info", "shell-init"}) {
    SCOPED_TRACE(command);
    programPrints("shown\ncd " + target + "\n", 4);
    Outcome o = run(std::string("tandrel ") + command + " arg");
    EXPECT_EQ(o.out, "shown\ncd " + target + "\n");
    EXPECT_EQ(o.rc, 4);
    EXPECT_EQ(o.pwd, start_);
    EXPECT_EQ(fakeFile("wrapper"), "1\n");
    EXPECT_EQ(fakeFile("args"), std::string(command) + "\narg\n");
  }
}

// An interactive shell on a real terminal with the wrapper loaded, driven by keystrokes.
class InteractiveShell {
 public:
  InteractiveShell(const TestEnv& env, const std::string& shell, const std::string& dir)
      : pty_(env,
             shell == "zsh" ? std::vector<std::string>{"zsh", "-f", "-i"}
                            : std::vector<std::string>{"bash", "--norc", "--noprofile", "-i"},
             dir, 24, 200) {
    Sync();
    if (shell == "zsh") Line("autoload -Uz compinit && compinit -u -D");
    Line(". \"$WRAPPER\"");
  }
  ~InteractiveShell() { pty_.Write("\x04exit\r"); }

  // Types a line and waits until the shell has run it.
  void Line(const std::string& text) {
    pty_.Write(text + "\r");
    Sync();
  }
  void Type(const std::string& keys) { pty_.Write(keys); }
  bool WaitFor(const std::string& needle) { return pty_.WaitFor(needle); }
  // Waits until the shell has run everything typed so far and shows a prompt again, so
  // that the next keys reach its line editor rather than the terminal's own line buffer.
  // The prompt is new each time; the echo of the typed line never holds it.
  void Sync() {
    ++marks_;
    pty_.Write("PS1=\"@$((" + std::to_string(marks_) + "+1000))> \"\r");
    ASSERT_TRUE(pty_.WaitFor("@" + std::to_string(marks_ + 1000) + "> ")) << Output();
  }
  std::string Output() const { return withoutCarriageReturns(pty_.Output()); }

 private:
  PtyProcess pty_;
  int marks_ = 0;
};

TEST_P(ShellWrapper, CompletesCommandsAndSessionNames) {
  WriteFile(fakeDir_ + "/complete", "main\tthe main worktree\nfeature-one\tFeature one\nfeature-two\n:4\n");
  InteractiveShell sh(env_, shell(), start_);

  // Session names after cleanup and switch come from the completion request, filtered by
  // what is typed and cut at the tab.
  sh.Type("tandrel cleanup feature-o\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "cleanup\nfeature-one\n");
  EXPECT_EQ(fakeFile("complete-args"), "__complete\ncleanup\nfeature-o\n");

  sh.Type("tandrel switch feature-t\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "switch\nfeature-two\n");
  EXPECT_EQ(fakeFile("complete-args"), "__complete\nswitch\nfeature-t\n");

  sh.Type("tandrel cleanup m\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "cleanup\nmain\n");

  // The first word comes from the command list.
  sh.Type("tandrel shell-i\t\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "shell-init\n");
  sh.Type("tandrel cl\tsome-name\r");
  sh.Sync();
  EXPECT_EQ(fakeFile("args"), "cleanup\nsome-name\n");

  // Both matching names are listed, the third is not.
  size_t before = sh.Output().size();
  sh.Type(shell() == "zsh" ? "tandrel cleanup feature-\t" : "tandrel cleanup feature-\t\t");
  EXPECT_TRUE(sh.WaitFor("feature-two"));
  sh.Type("\x15");  // drop the line
  sh.Sync();
  std::string listing = sh.Output().substr(before);
  EXPECT_NE(listing.find("feature-one"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("main"), std::string::npos) << listing;
}

TEST_P(ShellWrapper, CtrlCStillRemovesTheTemporaryFile) {
  WriteFile(fakeDir_ + "/wait", "");
  InteractiveShell sh(env_, shell(), start_);
  if (shell() == "bash") sh.Line("trap 'echo user trap' INT");
  // The prompt changes with the command, so it shows once the shell is back.
  sh.Type("PS1=\"@ba\"\"ck> \"; tandrel create x\r");
  ASSERT_TRUE(sh.WaitFor("waiting"));
  sh.Type("\x03");
  ASSERT_TRUE(sh.WaitFor("@back> "));
  sh.Line("echo \"status=$? left=[$(ls -A \"$TMPDIR\")] pwd=$PWD\"");
  EXPECT_NE(sh.Output().find("status=130 left=[] pwd=" + start_), std::string::npos) << sh.Output();
  if (shell() == "bash") {
    // The user's own trap is back.
    sh.Line("trap -p INT");
    EXPECT_NE(sh.Output().find("trap -- 'echo user trap' SIGINT"), std::string::npos) << sh.Output();
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellWrapper, testing::Values("bash", "zsh"),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
