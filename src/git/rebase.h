// Rebasing with an automatic abort when the rebase stops halfway.
#pragma once

#include <optional>
#include <string>

#include "errors/errors.h"

namespace git {

struct RebaseResult {
  bool success = false;
  bool hasConflict = false;  // only ever together with an error
  std::optional<errors::Error> err;
};

class RebaseManager {
 public:
  explicit RebaseManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  // Rebases the branch of this folder onto `commitHash` (any revision). A rebase that
  // stops halfway (on a conflict, or because the program was interrupted meanwhile) is
  // aborted, so the branch is left as it was; the caller makes sure no other rebase
  // waited there before.
  RebaseResult RebaseCommit(const std::string& commitHash) const;
  errors::Status AbortRebase() const;

 private:
  std::string repoPath_;
};

inline RebaseManager NewRebaseManager(std::string repoPath) { return RebaseManager(std::move(repoPath)); }

}  // namespace git
