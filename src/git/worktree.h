// Adding, listing and removing worktrees, and reading git's porcelain worktree list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"
#include "git/types.h"

namespace git {

// Reads git's porcelain worktree list in its NUL-separated form (`--porcelain -z`). The
// entries are views into `output`, which must outlive them.
std::vector<Worktree> ParseWorktrees(std::string_view output);

// The worktree list of one git run: its text, and the entries read from it in place.
class WorktreeList {
 public:
  explicit WorktreeList(std::string output);
  // In git's order: the main worktree (or the bare repository) first.
  const std::vector<Worktree>& Entries() const { return entries_; }

 private:
  // On the heap, so that the views stay valid when the list is moved.
  std::unique_ptr<const std::string> text_;
  std::vector<Worktree> entries_;
};

// git made a worktree and then the repository's post-checkout hook failed in it. git
// keeps such a worktree: it is whole, checked out on its branch.
struct HookFailure {
  std::string Status;  // the run's error: "exit status <n>"
  std::string Output;  // what git and the hook printed
};

// The repository's common git folder, seen from the worktree at `dir`, absolute.
errors::Result<std::string> GetCommonGitDir(const std::string& dir);
// The worktree's own git folder (the common one for the main worktree), absolute.
errors::Result<std::string> GetOwnGitDir(const std::string& dir);

class WorktreeManager {
 public:
  explicit WorktreeManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  // Adds a worktree at `path` on the existing branch. When git fails after it made the
  // worktree (only the post-checkout hook runs then) and `hookFailure` is given, that is
  // set and no error is returned: the worktree is there to use.
  errors::Status Create(const std::string& path, const std::string& branch,
                        std::optional<HookFailure>* hookFailure = nullptr) const;
  // Adds a worktree at `path` on the new local branch `branch`, made at `startRef` (a full
  // remote-tracking ref name) and tracking it. `branch` must be a valid branch name (see
  // IsValidBranchName); the hook failure is told as in Create.
  errors::Status CreateTracking(const std::string& path, const std::string& branch, const std::string& startRef,
                                std::optional<HookFailure>* hookFailure = nullptr) const;
  errors::Result<WorktreeList> List() const;
  errors::Status Remove(const std::string& path) const;
  // Takes away the lock of `git worktree lock` (or of a `git worktree add` that never ended).
  errors::Status Unlock(const std::string& path) const;
  // Removes a worktree only when it holds no changes: git refuses one that does.
  errors::Status RemoveClean(const std::string& path) const;

 private:
  std::string repoPath_;
};

inline WorktreeManager NewWorktreeManager(std::string repoPath) { return WorktreeManager(std::move(repoPath)); }

}  // namespace git
