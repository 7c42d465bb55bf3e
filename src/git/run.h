// Runs git: an argument list in a folder, in one of the output modes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace git {

// The option that goes before every `status`, which only asks: git then leaves the index
// as it is rather than refresh it on the way (the refresh takes index.lock, and a git
// killed by an interrupt at the wrong moment leaves that lock behind, which stops every
// git after it), and a git the user runs meanwhile never finds the lock taken.
inline constexpr const char* kNoOptionalLocks = "--no-optional-locks";

// Runs "git" with `args` in `dir` (inherited when empty). Standard input is empty.
platform::ProcessResult Run(const std::string& dir, platform::OutputMode mode, const std::vector<std::string>& args);

// The line of git's output that says why it failed: the first one git marks "fatal:" or
// "error:", else the first line that is not blank (a translated git marks its lines in
// its own words). Trimmed; empty when git printed nothing.
std::string FirstErrorLine(std::string_view output);

// A failed run's error with git's reason after the exit status, for messages that would
// otherwise end in "exit status 128": "exit status 128: fatal: not a git repository ...".
// The run's own error stays the cause. For a run whose collected text is standard output
// alone, use Separate mode: standard output is no reason.
errors::Error RunError(const platform::ProcessResult& r);

// A failed run's error for a step whose whole output the user should see:
// "<what>: <the run's error>, output: <the collected text>", e.g. "failed to commit: exit
// status 1, output: nothing to commit". The run's own error stays the cause.
errors::Error FailedRun(std::string_view what, const platform::ProcessResult& r);

}  // namespace git
