// Saving a worktree's uncommitted work in the repository's stash list, which every
// worktree of the repository shares.
#pragma once

#include <optional>
#include <string>

#include "errors/errors.h"

namespace git {

// Whether `dir` holds work that a stash with untracked files would save: tracked
// changes, staged or not, and untracked files. Ignored files do not count.
errors::Result<bool> HasWorkToSave(const std::string& dir);

// What saving a worktree's work gave: the stash entry made, and why the worktree is not
// clean after it. Both can be set: git may stash part of the work and leave the rest
// (a repository nested in the worktree, say), and that part is then only in the stash.
struct StashOutcome {
  // The new stash entry's commit id, which `git stash apply <id>` restores from any
  // worktree of the repository; empty when no entry was made.
  std::string Commit;
  std::optional<errors::Error> Failure;
  bool ok() const { return !Failure.has_value(); }
};

// Saves all of `dir`'s uncommitted work, untracked files included, as a new stash entry
// with `message` and leaves the worktree clean.
StashOutcome StashAll(const std::string& dir, const std::string& message);

}  // namespace git
