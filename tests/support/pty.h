// Runs a program on a real pseudo-terminal, for tests of colours and the selector.
#pragma once

#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"

namespace testing_support {

// How a pty run is wired.
struct PtyOptions {
  int rows = 24;
  int cols = 80;
  // Standard output on a pipe (read by the test) while standard input and error stay on
  // the pty, as under the shell wrapper's tee.
  bool stdoutToPipe = false;
};

class PtyProcess {
 public:
  // Starts argv[0] (looked up on the environment's PATH) in `dir` with the pty as its
  // standard input, output and error.
  PtyProcess(const TestEnv& env, const std::vector<std::string>& argv, const std::string& dir, int rows = 24,
             int cols = 80);
  PtyProcess(const TestEnv& env, const std::vector<std::string>& argv, const std::string& dir,
             const PtyOptions& options);
  // Runs `body` in a forked copy of the test process on the pty; its result is the exit
  // status. For tests of the terminal layer without the built program.
  PtyProcess(const std::function<int()>& body, const PtyOptions& options);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void Write(std::string_view bytes);
  // Reads until the output so far (from byte `from` on) holds `needle`; false on time-out
  // or end of output.
  bool WaitFor(std::string_view needle, int timeoutMs = 10000, size_t from = 0);
  // Reads to the end and returns the exit status (128 + signal when killed; -1 on time-out).
  int Wait(int timeoutMs = 10000);
  void Resize(int rows, int cols);
  // Closes this side of the terminal, as a terminal window that is closed does: the
  // kernel hangs the terminal up and sends SIGHUP to the session's leader. Then waits as
  // Wait does.
  int HangUp(int timeoutMs = 10000);
  // Everything the program wrote so far (the pty turns "\n" into "\r\n"); with
  // stdoutToPipe, what came through the pipe.
  const std::string& Output() const { return output_; }
  // With stdoutToPipe: what reached the pty itself (standard error, the terminal's echo).
  const std::string& TerminalOutput() const { return ptyOutput_; }
  // The pty's current settings, as the program left them.
  struct termios Termios() const;
  // The settings of a fresh pty, to compare with.
  static struct termios FreshTermios();
  int MasterFd() const { return master_; }
  int Pid() const { return pid_; }

 private:
  bool readSome(int timeoutMs);
  bool outputEnded() const;
  void start(const std::function<void()>& inChild, const PtyOptions& options);

  int master_ = -1;
  int pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
  int pipe_ = -1;  // read end of standard output with stdoutToPipe
  std::string ptyOutput_;
  bool masterOpen_ = true;
  bool pipeClosed_ = false;
};

// What a terminal showed, with each "\r\n" the pty made of a line break turned back into
// "\n" (a lone "\r" stays: programs write it themselves).
std::string WithoutCarriageReturns(std::string_view text);

}  // namespace testing_support
