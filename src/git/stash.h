// Saving a worktree's uncommitted work in the repository's stash list, which every
// worktree of the repository shares.
#pragma once

#include <string>

#include "errors/errors.h"

namespace git {

// Whether `dir` holds work that a stash with untracked files would save: tracked
// changes, staged or not, and untracked files. Ignored files do not count.
errors::Result<bool> HasWorkToSave(const std::string& dir);

// Saves all of `dir`'s uncommitted work, untracked files included, as a new stash entry
// with `message` and leaves the worktree clean. Gives the stash's commit id, which
// `git stash apply <id>` restores from any worktree of the repository.
errors::Result<std::string> StashAll(const std::string& dir, const std::string& message);

}  // namespace git
