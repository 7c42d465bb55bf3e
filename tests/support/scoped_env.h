// Test support for code that runs in the test process itself: environment variables set
// for one test and restored after it, a temporary HOME for in-process git, and a
// stand-in "git" on PATH that records every run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/harness.h"

namespace testing_support {

// Sets variables in this process; the old values come back when it goes.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Sets (or, with nullopt, removes) a variable.
  void Set(const std::string& name, std::optional<std::string> value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Points this process at the test environment's HOME and .gitconfig, so in-process git
// runs read nothing of the user's settings.
class InProcessHome {
 public:
  explicit InProcessHome(const TestEnv& env);

 private:
  ScopedEnv vars_;
};

// A "git" first on PATH that writes its arguments (joined by blanks) to a log and then
// runs the real git. A run whose arguments begin with `refuse` fails instead, with
// "fatal: refused by test" and status 128.
class GitRecorder {
 public:
  // First on this process's PATH, for code under test that runs in the test process.
  explicit GitRecorder(const std::string& refuse = "");
  // First on the environment's PATH only, for the programs a test runs.
  explicit GitRecorder(TestEnv& env, const std::string& refuse = "");
  // The runs recorded since the last call, and the log emptied.
  std::vector<std::string> Take();

 private:
  // Writes the stand-in into its folder.
  void writeScript(const std::string& refuse) const;

  TempDir dir_;
  ScopedEnv vars_;
  std::string log_;
};

}  // namespace testing_support
