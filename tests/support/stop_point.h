// Test support for acting at a precise moment of a run: a point where a program (a
// stand-in git, a git hook) waits until the test lets it go on, so the test can send a
// signal exactly there.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "support/harness.h"

namespace testing_support {

class StopPoint {
 public:
  StopPoint();
  // Shell lines that stop at this point the first time they run; later runs pass
  // straight through.
  std::string Script() const;
  // Blocks until the program stands at the point; false after `timeoutMs`.
  bool WaitReached(int timeoutMs = 30000);
  // The same, asking `keepWaiting` every few milliseconds whether the program may still
  // get there (false once it has ended): false when it may not, or after `timeoutMs`.
  bool WaitReachedWhile(const std::function<bool()>& keepWaiting, int timeoutMs = 30000);
  // Lets the program go on; nothing happens when it is gone.
  void Release();
  // The process that stands (or stood) at the point.
  pid_t Pid() const;

 private:
  TempDir dir_;
};

// Puts a "git" first on the environment's PATH that stops at `stop` when its arguments
// begin with `args` (the first such run only), then runs the real git.
void StopGitAt(TestEnv& env, const std::string& args, const StopPoint& stop, const TempDir& binDir);

// Makes `stop` the repository's post-checkout hook, which git also runs while a rebase
// is under way (after it has moved to the commit it rebases onto).
void StopInPostCheckout(const Repo& repo, const StopPoint& stop);

// Makes `stop` the smudge filter of the files `pattern` matches (in every worktree of the
// repository): git stops there in the middle of a checkout, after it wrote the files that
// come before and before it records any of them in the index.
void StopInSmudge(const Repo& repo, const StopPoint& stop, const std::string& pattern);

}  // namespace testing_support
