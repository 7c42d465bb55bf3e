// Saving a worktree's uncommitted work in the repository's stash list, which every
// worktree of the repository shares.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace git {

// Whether `dir` holds work that a stash with untracked files would save: tracked
// changes, staged or not, and untracked files. Ignored files and submodules do not count.
errors::Result<bool> HasWorkToSave(const std::string& dir);

// What saving a worktree's work gave: the new stash entry's commit id (which `git stash
// apply <id>` restores from any worktree of the repository; empty when no entry was
// made), and why the worktree is not clean after it. Both can be set: git may stash part
// of the work and leave the rest (a repository nested in the worktree, say), and that
// part is then only in the stash.
using StashOutcome = errors::Outcome<std::string>;

// The paths `dir`'s status names (changed, staged or untracked; submodules, whose work
// is looked at in them, left out); asked again right before a worktree is removed, to
// catch what was written after its work was saved.
errors::Result<std::vector<std::string>> ChangedPaths(const std::string& dir);

// Applies the stash entry whose commit is `commit` to `dir`, its staged changes staged
// again, and drops it from the list. An entry that does not apply cleanly stays.
errors::Status PopStash(const std::string& dir, const std::string& commit);

// Takes the stash entry whose commit is `commit` off the list, wherever other entries
// moved it.
errors::Status DropStash(const std::string& dir, const std::string& commit);

// Saves all of `dir`'s uncommitted work, untracked files included, as a new stash entry
// with `message` and leaves the worktree clean. The work inside submodules is theirs:
// no stash of `dir` holds it, and it is not looked at here.
StashOutcome StashAll(const std::string& dir, const std::string& message);

}  // namespace git
