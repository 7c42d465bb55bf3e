// The session manager: creates, opens, lists, removes and rebases sessions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "errors/errors.h"
#include "git/branch.h"
#include "git/types.h"
#include "git/worktree.h"

namespace session {

// What removing a session kept of the user's work, so that the command can tell how to
// get it back, and why the removal stopped if it did.
struct SessionRemoval {
  // The stash entry holding the worktree's uncommitted work; empty when there was none.
  std::string StashCommit;
  // The last commit of a branch deleted by force because git counted it unmerged; empty
  // when the branch stays or went as merged.
  std::string DeletedBranchCommit;
  // Why the removal stopped. A stash made before the failure is reported all the same.
  std::optional<errors::Error> Failure;
  bool ok() const { return !Failure.has_value(); }
};

class Manager {
 public:
  errors::Status CreateSession(const std::string& description) const;
  errors::Status CheckoutSession(const std::string& branchName) const;
  errors::Result<std::vector<git::SessionInfo>> ListSessions() const;
  // Saves the worktree's uncommitted work in a stash, removes the worktree by force and,
  // when asked to, deletes the branch (by force when git counts it unmerged). Nothing
  // is removed when the work could not be saved.
  SessionRemoval RemoveSession(const std::string& sessionPath, bool deleteBranch, const std::string& branchName) const;
  errors::Status CommitAndRebaseSession(const std::string& sessionPath, const std::string& commitMessage) const;
  errors::Status RebaseSession(const std::string& worktreePath) const;
  errors::Result<std::string> GetCurrentBranch() const;
  // Refuses, before anything is committed, when git would not rebase the branch of the
  // manager's folder: changes to tracked files there, without rebase.autoStash, give
  // ErrUncommittedChanges with the folder.
  errors::Status CheckCleanForRebase() const;
  // Makes the local branch `branchName` the branch of the manager's folder.
  errors::Status SwitchBranch(const std::string& branchName) const;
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
  // Whether `sessionPath` is the repository's main worktree, which git never removes.
  bool IsMainWorktree(const std::string& sessionPath) const;
  // The session folder for a slug: ~/.tandrel/worktrees/<repoName>/<slug>.
  errors::Result<std::string> WorktreePath(const std::string& sessionName) const;
  // True when git, asked as the manager was made, found no repository around its folder;
  // every operation would then fail, so a command says so before running git again.
  bool OutsideRepository() const { return outsideRepository_; }

 private:
  friend Manager NewManager(const std::string& repoPath);
  Manager(git::WorktreeManager worktreeManager, git::BranchManager branchManager, config::Config config,
          std::string repoPath, std::string repoName, bool outsideRepository);

  git::WorktreeManager worktreeManager_;
  git::BranchManager branchManager_;
  config::Config config_;
  std::string repoPath_;
  std::string repoName_;
  bool outsideRepository_ = false;
};

// Never fails: outside a repository the folder itself names the repository.
Manager NewManager(const std::string& repoPath);

}  // namespace session
