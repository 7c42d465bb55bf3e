// Stashes: finding uncommitted work and saving it, untracked files included.
#include "git/stash.h"

#include <fmt/core.h>

#include "git/run.h"

namespace git {

using platform::OutputMode;

errors::Result<bool> HasWorkToSave(const std::string& dir) {
  // Untracked files count even where status.showUntrackedFiles hides them.
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"status", "--porcelain", "--untracked-files=normal"});
  if (!r.ok()) {
    return errors::Error(
        fmt::format("failed to check for uncommitted changes: {}, output: {}", r.error->Message(), r.output), *r.error);
  }
  return !TrimSpace(r.output).empty();
}

errors::Result<std::string> StashAll(const std::string& dir, const std::string& message) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Combined, {"stash", "push", "--include-untracked", "--message", message});
  if (!r.ok()) {
    return errors::Error(
        fmt::format("failed to save uncommitted changes: {}, output: {}", r.error->Message(), r.output), *r.error);
  }
  // git also succeeds when it saved nothing, and says so only in the user's language: a
  // worktree left clean is the sure sign that the work is in the stash now.
  errors::Result<bool> left = HasWorkToSave(dir);
  if (!left.ok()) return left.error();
  if (*left) return errors::Error("failed to save uncommitted changes: the stash left changes behind");
  platform::ProcessResult top = Run(dir, OutputMode::Stdout, {"rev-parse", "--verify", "--quiet", "refs/stash"});
  if (!top.ok()) return errors::Error("failed to save uncommitted changes: " + top.error->Message(), *top.error);
  return TrimSpace(top.output);
}

}  // namespace git
