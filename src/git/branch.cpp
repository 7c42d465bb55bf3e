// Branch operations run in one folder: create, delete, test and read the current one.
#include "git/branch.h"

#include <fmt/core.h>

#include "git/run.h"

namespace git {

using platform::OutputMode;

errors::Status BranchManager::Create(const std::string& name) const {
  // No start point: the branch starts at HEAD of this folder. A name is never an option.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"branch", "--end-of-options", name});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to create branch: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

errors::Status BranchManager::Delete(const std::string& name, bool force) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"branch", force ? "-D" : "-d", "--end-of-options", name});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to delete branch: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

bool BranchManager::Exists(const std::string& name) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"rev-parse", "--verify", "--end-of-options", "refs/heads/" + name});
  return r.ok() && !TrimSpace(r.output).empty();
}

errors::Result<std::string> BranchManager::GetCurrent() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"branch", "--show-current"});
  if (!r.ok()) return errors::Error("failed to get current branch: " + r.error->Message(), *r.error);
  return TrimSpace(r.output);
}

}  // namespace git
