// Runs a program on a real pseudo-terminal, for tests of colours and the selector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"

namespace testing_support {

class PtyProcess {
 public:
  // Starts argv[0] (looked up on the environment's PATH) in `dir` with the pty as its
  // standard input, output and error.
  PtyProcess(const TestEnv& env, const std::vector<std::string>& argv, const std::string& dir, int rows = 24,
             int cols = 80);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void Write(std::string_view bytes);
  // Reads until the output so far holds `needle`; false on time-out or end of output.
  bool WaitFor(std::string_view needle, int timeoutMs = 10000);
  // Reads to the end and returns the exit status (128 + signal when killed; -1 on time-out).
  int Wait(int timeoutMs = 10000);
  void Resize(int rows, int cols);
  // Everything the program wrote so far (the pty turns "\n" into "\r\n").
  const std::string& Output() const { return output_; }
  int MasterFd() const { return master_; }
  int Pid() const { return pid_; }

 private:
  bool readSome(int timeoutMs);

  int master_ = -1;
  int pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
};

}  // namespace testing_support
