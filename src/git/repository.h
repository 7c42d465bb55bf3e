// Questions about the repository a folder belongs to; each call runs git again.
#pragma once

#include <string>

#include "errors/errors.h"

namespace git {

// The folder of the repository's main worktree, also from a linked worktree. A relative
// common folder gives a relative answer (relative to `dir`); see ResolveMainRepoPath.
errors::Result<std::string> GetMainRepoPath(const std::string& dir);
// GetMainRepoPath made absolute against `dir` when git answered relatively, so that its
// last element names the repository (from a subfolder git answers "../../.git").
errors::Result<std::string> ResolveMainRepoPath(const std::string& dir);
bool IsGitRepository(const std::string& dir);
errors::Result<std::string> GetCurrentBranch(const std::string& dir);
bool HasUncommittedChanges(const std::string& dir);
// Changes to tracked files, staged or not: what git refuses to rebase over. Untracked
// files and submodules are not counted, as git does not count them; a failed run is false.
bool HasTrackedChanges(const std::string& dir);
// Whether git stashes such changes around a rebase by itself (rebase.autoStash).
bool RebaseAutoStash(const std::string& dir);
// Commits of HEAD in `worktreePath` not on `baseBranch`, minus those of `baseBranch` not on HEAD.
errors::Result<int> GetCommitCountDifference(const std::string& worktreePath, const std::string& baseBranch);

}  // namespace git
