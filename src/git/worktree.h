// Adding, listing and removing worktrees, and telling sessions apart from other worktrees.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"
#include "git/types.h"

namespace git {

class WorktreeManager {
 public:
  explicit WorktreeManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  errors::Status Create(const std::string& path, const std::string& branch) const;
  errors::Result<std::vector<Worktree>> List() const;
  errors::Status Remove(const std::string& path) const;
  // Removes a worktree only when it holds no changes: git refuses one that does.
  errors::Status RemoveClean(const std::string& path) const;
  const std::string& RepoPath() const { return repoPath_; }

 private:
  std::string repoPath_;
};

inline WorktreeManager NewWorktreeManager(std::string repoPath) { return WorktreeManager(std::move(repoPath)); }

// Reads git's porcelain worktree list in its NUL-separated form (`--porcelain -z`).
std::vector<Worktree> ParseWorktrees(std::string_view output);
// The main session first (when found), then this repository's sessions in git's order.
std::vector<SessionInfo> GetSessionsFromWorktrees(const std::vector<Worktree>& worktrees, const std::string& repoName);

}  // namespace git
