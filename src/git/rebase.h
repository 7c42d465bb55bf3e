// Rebasing with an automatic abort when git reports a conflict.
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

// Whether a failed rebase's output tells of a conflict.
bool IsConflictOutput(std::string_view output);

class RebaseManager {
 public:
  explicit RebaseManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  RebaseResult RebaseCommit(const std::string& commitHash) const;
  errors::Status AbortRebase() const;

 private:
  std::string repoPath_;
};

inline RebaseManager NewRebaseManager(std::string repoPath) { return RebaseManager(std::move(repoPath)); }

}  // namespace git
