// Staging, committing and reading the last commit in one folder.
#pragma once

#include <string>

#include "errors/errors.h"

namespace git {

class CommitManager {
 public:
  explicit CommitManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  errors::Status StageAll() const;
  errors::Status Commit(const std::string& message) const;
  errors::Result<std::string> GetLastCommitHash() const;

 private:
  std::string repoPath_;
};

inline CommitManager NewCommitManager(std::string repoPath) { return CommitManager(std::move(repoPath)); }

}  // namespace git
