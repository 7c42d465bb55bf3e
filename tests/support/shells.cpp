// Interactive shells on a pseudo-terminal.
#include "support/shells.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace testing_support {
namespace {

// Drives a shell by keystrokes and tells that it is idle by a numbered prompt. Every wait for a
// prompt rests on the shared counter marks_: Sync raises it, types a line that makes the shell
// work out marks_ + 1000, and waits for that sum in the prompt. The constructor and Line end in
// Sync, and Report uses a number of its own before calling it, so marks_ names the prompt in force
// whenever Interrupt needs it.
std::vector<std::string> shellArgv(const std::string& shell, const std::string& program) {
  std::string binary = program.empty() ? shell : program;
  if (shell == "zsh") return {binary, "-f", "-i"};
  if (shell == "fish") return {binary, "--no-config", "-i"};
  // Other names fall through to bash, which wants its long options before the single-letter ones.
  return {binary, "--norc", "--noprofile", "-i"};
}

}  // namespace

bool ShellInstalled(const std::string& shell) {
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    if (::access((std::string(dir) + "/" + shell).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string WrapperSetupLine(const std::string& shell, const std::string& word) {
  std::string init = word.empty() ? "tandrel shell-init" : "tandrel shell-init " + word;
  // For the word "fish" this gives "tandrel shell-init fish | source"; the other shells get an
  // eval, quoted so that the line breaks of the output survive.
  if (shell == "fish") return init + " | source";
  return "eval \"$(" + init + ")\"";
}

InteractiveShell::InteractiveShell(const TestEnv& env, const std::string& shell, const std::string& dir,
                                   const std::string& program)
    : shell_(shell), pty_(env, shellArgv(shell, program), dir, 24, 200) {
  if (shell_ == "fish") {
    // No greeting, and no suggestions drawn after the cursor that would read as output.
    pty_.Write("set -g fish_greeting ''; set -g fish_autosuggestion_enabled 0\r");
  }
  Sync();
}

// Ctrl-c and ctrl-u clear the line first. The blank ends the hex escape, which would otherwise
// take in the "e" of "exit".
InteractiveShell::~InteractiveShell() { pty_.Write("\x03\x15 exit\r"); }

void InteractiveShell::Line(const std::string& text) {
  pty_.Write(text + "\r");
  Sync();
}

// The prompt is new each time, and the typed line that sets it never shows its value.
void InteractiveShell::Sync() {
  ++marks_;
  std::string n = std::to_string(marks_);
  if (shell_ == "fish") {
    pty_.Write("function fish_prompt; printf '@%s> ' (math " + n + " + 1000); end\r");
  } else {
    // With marks_ at 1 the echoed keys read "1+1000", and only the prompt reads "@1001> ".
    pty_.Write("PS1=\"@$((" + n + "+1000))> \"\r");
  }
  // A failed ASSERT leaves only Sync; the calling test goes on.
  ASSERT_TRUE(pty_.WaitFor("@" + std::to_string(marks_ + 1000) + "> ")) << Output();
}

void InteractiveShell::Interrupt() {
  // The prompt that returns has the same number as the one already shown, so only output after
  // this point may match.
  size_t before = pty_.Output().size();
  pty_.Write("\x03");
  ASSERT_TRUE(pty_.WaitFor("@" + std::to_string(marks_ + 1000) + "> ", 10000, before)) << Output();
}

int InteractiveShell::Exit() {
  pty_.Write("exit\r");
  return pty_.Wait();
}

void InteractiveShell::Signal(int signal) { ::kill(pty_.Pid(), signal); }

InteractiveShell::State InteractiveShell::Report() {
  ++marks_;
  std::string n = std::to_string(marks_);
  std::string id = "|" + std::to_string(marks_ + 1000) + "|";
  size_t before = pty_.Output().size();
  if (shell_ == "fish") {
    // The status is saved first, because the command substitution that follows could change it.
    pty_.Write("set -g __s $status; printf '<<%s|%s|%s>>\\n' $__s (math " + n + " + 1000) $PWD\r");
  } else {
    pty_.Write("printf '<<%s|%s|%s>>\\n' \"$?\" $((" + n + "+1000)) \"$PWD\"\r");
  }
  // The whole report before any further key: the terminal would show keys typed ahead in
  // the middle of it.
  EXPECT_TRUE(pty_.WaitFor(id, 10000, before)) << Output();
  EXPECT_TRUE(pty_.WaitFor(">>\r\n", 10000, pty_.Output().find(id, before))) << Output();
  Sync();
  State state;
  std::string out = Output();
  size_t at = out.rfind(id);
  size_t start = at == std::string::npos ? at : out.rfind("<<", at);
  size_t end = at == std::string::npos ? at : out.find(">>\n", at);
  if (start == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no report from the shell: " << out;
    return state;
  }
  // In "<<0|1005|/tmp>>" start is 0 and at is 3, so the status is the one character from 2, and
  // the folder runs from 9 up to end at 13.
  state.status = std::stoi(out.substr(start + 2, at - start - 2));
  state.pwd = out.substr(at + id.size(), end - at - id.size());
  return state;
}

std::string InteractiveShell::Output() const { return WithoutCarriageReturns(pty_.Output()); }

}  // namespace testing_support
