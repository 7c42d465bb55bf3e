// Test support: reading a repository's worktrees as git lists them.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace testing_support {

struct ListedWorktree {
  std::string path;
  std::string branch;  // short name; empty when detached
};

// Every worktree in git's own list order (the main one first). Git does not list linked
// worktrees in the order they were added, so tests that care take the order from here.
std::vector<ListedWorktree> ListWorktrees(const Repo& repo);

// Whether a rebase is under way (stopped or not) in the worktree at `dir`.
bool RebaseInProgress(const Repo& repo, const std::string& dir);

}  // namespace testing_support
