// The session manager: creates, opens, lists, removes and rebases sessions.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "errors/errors.h"
#include "git/branch.h"
#include "git/types.h"
#include "git/worktree.h"

namespace session {

class Manager {
 public:
  errors::Status CreateSession(const std::string& description) const;
  errors::Status CheckoutSession(const std::string& branchName) const;
  errors::Result<std::vector<git::SessionInfo>> ListSessions() const;
  errors::Status RemoveSession(const std::string& sessionPath, bool deleteBranch,
                               const std::string& branchName) const;
  errors::Status CommitAndRebaseSession(const std::string& sessionPath, const std::string& commitMessage) const;
  errors::Status RebaseSession(const std::string& worktreePath) const;
  errors::Result<std::string> GetCurrentBranch() const;
  // Fails when a rebase, merge, cherry-pick, revert or am waits to be finished in the
  // worktree at `path`, with a text naming the folder and git's commands for it.
  errors::Status CheckNoOperationInProgress(const std::string& path) const;
  // The untracked paths (ignored files included) in the worktree at `worktreePath` that
  // rebasing it onto the local branch `branch` would overwrite.
  errors::Result<std::vector<std::string>> UntrackedInTheWay(const std::string& worktreePath,
                                                             const std::string& branch) const;

  // The repository's name in the worktree store: the last element of its main folder.
  const std::string& RepoName() const { return repoName_; }
  const config::Config& Config() const { return config_; }
  // The repository's main folder, in which the worktree commands run.
  const std::string& MainRepoPath() const { return worktreeManager_.RepoPath(); }
  // The session folder for a slug: ~/.tandrel/worktrees/<repoName>/<slug>.
  errors::Result<std::string> WorktreePath(const std::string& sessionName) const;

 private:
  friend Manager NewManager(const std::string& repoPath);
  Manager(git::WorktreeManager worktreeManager, git::BranchManager branchManager, config::Config config,
          std::string repoPath, std::string repoName);

  git::WorktreeManager worktreeManager_;
  git::BranchManager branchManager_;
  config::Config config_;
  std::string repoPath_;
  std::string repoName_;
};

// Never fails: outside a repository the folder itself names the repository.
Manager NewManager(const std::string& repoPath);

}  // namespace session
