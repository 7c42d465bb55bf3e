// Stashes: finding uncommitted work and saving it, untracked files included.
#include "git/stash.h"

#include <fmt/core.h>

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

errors::Result<bool> HasWorkToSave(const std::string& dir) {
  // Untracked files count even where status.showUntrackedFiles hides them.
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"status", "--porcelain", "--untracked-files=normal"});
  if (!r.ok()) {
    return errors::Error(
        fmt::format("failed to check for uncommitted changes: {}, output: {}", r.error->Message(), r.output), *r.error);
  }
  return !text::TrimView(r.output).empty();
}

namespace {

// The newest stash entry's commit id; empty when the list is empty.
std::string newestStash(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Stdout, {"rev-parse", "--verify", "--quiet", "refs/stash"});
  return r.ok() ? text::Trim(r.output) : std::string();
}

}  // namespace

StashOutcome StashAll(const std::string& dir, const std::string& message) {
  std::string before = newestStash(dir);
  platform::ProcessResult r =
      Run(dir, OutputMode::Combined, {"stash", "push", "--include-untracked", "--message", message});
  std::string after = newestStash(dir);
  StashOutcome outcome;
  // A new entry holds the work git took, also when git then fails or leaves work behind.
  if (after != before) outcome.Commit = after;
  if (!r.ok()) {
    outcome.Failure = errors::Error(
        fmt::format("failed to save uncommitted changes: {}, output: {}", r.error->Message(), r.output), *r.error);
    return outcome;
  }
  // git also succeeds when it saved nothing, and says so only in the user's language: a
  // worktree left clean is the sure sign that the work is in the stash now.
  errors::Result<bool> left = HasWorkToSave(dir);
  if (!left.ok()) {
    outcome.Failure = left.error();
  } else if (*left) {
    outcome.Failure = errors::Error("failed to save uncommitted changes: the stash left changes behind");
  } else if (after.empty()) {
    outcome.Failure = errors::Error("failed to save uncommitted changes: no stash entry was made");
  } else {
    // git adds no entry equal to the newest one, so the work may be in that one.
    outcome.Commit = after;
  }
  return outcome;
}

}  // namespace git
