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
  // The commit the local branch `name` points at.
  errors::Result<std::string> GetCommit(const std::string& name) const;
  // Whether git counts the local branch `name` as merged, by the rule of a deletion
  // without force: its tip is reachable from its upstream when it has one that exists,
  // else from HEAD of this folder. Read from the refs, never from git's messages.
  errors::Result<bool> IsMerged(const std::string& name) const;
  // Makes the local branch `name` the branch of this folder. The word is only ever a
  // branch: never a path, a tag, or a remote branch to make a local one from.
  errors::Status Switch(const std::string& name) const;

 private:
  std::string repoPath_;
};

inline BranchManager NewBranchManager(std::string repoPath) { return BranchManager(std::move(repoPath)); }

}  // namespace git
