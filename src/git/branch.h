// Creating, deleting, testing and reading branches in one folder.
#pragma once

#include <string>

#include "errors/errors.h"

namespace git {

class BranchManager {
 public:
  explicit BranchManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  errors::Status Create(const std::string& name) const;
  errors::Status Delete(const std::string& name, bool force) const;
  bool Exists(const std::string& name) const;
  errors::Result<std::string> GetCurrent() const;

 private:
  std::string repoPath_;
};

inline BranchManager NewBranchManager(std::string repoPath) { return BranchManager(std::move(repoPath)); }

}  // namespace git
