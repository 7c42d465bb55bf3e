// Where a worktree keeps its own git state (a rebase or merge waiting there), read from
// disk without running git.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "git/repository.h"

namespace git {

// The paths, in the worktree's own git folder, of the state each waiting command keeps:
// rebase-merge, rebase-apply, MERGE_HEAD, CHERRY_PICK_HEAD, REVERT_HEAD.
const std::vector<std::string_view>& OperationStateNames();

// The operation waiting, from where git keeps each name of OperationStateNames (in that
// order, absolute or relative to the folder the process runs in).
Operation OperationFromStatePaths(const std::vector<std::string>& paths);

// The own git folder of the worktree whose top folder is `worktree`, as its .git names
// it: the .git folder itself, or the folder a .git file points to ("gitdir: <path>",
// relative to the worktree), as in a linked worktree or a repository made with
// --separate-git-dir. Empty when only git can tell: no .git there, a .git file that
// names no git folder, or GIT_DIR or GIT_COMMON_DIR set, which git follows instead.
std::string ReadOwnGitDir(const std::string& worktree);

// The operation waiting in the worktree whose own git folder is `gitDir` (no git run).
Operation OperationInGitDir(const std::string& gitDir);

}  // namespace git
