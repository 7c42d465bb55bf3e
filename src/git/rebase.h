// Rebasing with an automatic abort when the rebase stops halfway.
#pragma once

#include <functional>
#include <string>

#include "errors/errors.h"

namespace git {

class RebaseManager {
 public:
  explicit RebaseManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  // Rebases the branch of this folder onto `commitHash` (any revision), never stashing
  // anything by itself (whatever rebase.autoStash says: the caller refuses changes
  // instead). A rebase that stops halfway (on a conflict, or because the program was
  // interrupted meanwhile) is aborted, so the branch is left as it was, and `afterAbort`
  // (when given) runs once the abort succeeded; the caller makes sure no other rebase
  // waited there before. A conflict is an error of the kind ErrRebaseConflict. A rebase
  // killed before it left the branch is ended with `--quit`. When the abort itself fails, the error says the rebase is still in progress, with git's
  // reason and the command that finishes the abort.
  errors::Status RebaseCommit(const std::string& commitHash, const std::function<void()>& afterAbort = {}) const;
  errors::Status AbortRebase() const;

 private:
  // Ends a rebase that was killed before it replayed anything (its state half written, so
  // that git cannot abort it); true when no rebase waits there any more.
  bool quitUnstartedRebase() const;

  std::string repoPath_;
};

inline RebaseManager NewRebaseManager(std::string repoPath) { return RebaseManager(std::move(repoPath)); }

}  // namespace git
