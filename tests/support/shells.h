// Interactive bash, zsh and fish on a real terminal, driven by keystrokes: for the shell
// wrapper and completion, as a user meets them.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty.h"

namespace testing_support {

// The shells the wrapper is tested in.
inline const std::vector<std::string> kWrapperShells = {"bash", "zsh", "fish"};

// Whether `shell` (a name looked up on the standard folders) is installed.
bool ShellInstalled(const std::string& shell);

// The shell's line that loads the wrapper from `tandrel shell-init <word>` (no word
// when empty), as the README tells users to put in their startup files.
std::string WrapperSetupLine(const std::string& shell, const std::string& word);

class InteractiveShell {
 public:
  // Starts `shell` ("bash", "zsh" or "fish"; `program`, when given, is the binary to run)
  // without the user's startup files in `dir`, and waits for its first prompt.
  InteractiveShell(const TestEnv& env, const std::string& shell, const std::string& dir,
                   const std::string& program = "");
  ~InteractiveShell();

  // Types a line and waits until the shell has run it and shows a prompt again.
  void Line(const std::string& text);
  // Keys as they are, without waiting.
  void Type(const std::string& keys) { pty_.Write(keys); }
  // Waits until the terminal shows `needle`, after the point `from` (a Mark()) when given.
  bool WaitFor(const std::string& needle, size_t from = 0) { return pty_.WaitFor(needle, 10000, from); }
  size_t Mark() const { return pty_.Output().size(); }
  // Waits for the next prompt: everything typed so far has been run.
  void Sync();
  // Presses ctrl-c and waits for the prompt to come back, before any further key.
  void Interrupt();

  // Closes the terminal and waits for the shell to end; its status (128 + signal when a
  // signal ended it), -1 when it did not end.
  int HangUp() { return pty_.HangUp(); }
  // Sends the shell a signal; waits for nothing.
  void Signal(int signal);
  // Waits for the shell to end on its own; its status as HangUp gives it.
  int Wait() { return pty_.Wait(); }
  // Types "exit", as a user ends the shell, and waits for it to end; its status as
  // HangUp gives it.
  int Exit();

  // The last command's status and the shell's folder.
  struct State {
    int status = -1;
    std::string pwd;
  };
  State Report();

  // Everything the terminal showed so far, "\r\n" turned into "\n".
  std::string Output() const;
  // The same from `mark`, a size of Output() taken earlier.
  std::string OutputSince(size_t mark) const { return Output().substr(mark); }

 private:
  std::string shell_;
  PtyProcess pty_;
  int marks_ = 0;
};

}  // namespace testing_support
