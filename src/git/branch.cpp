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
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to get current branch");
  return TrimSpace(r.output);
}

errors::Result<std::string> BranchManager::GetCommit(const std::string& name) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Stdout, {"rev-parse", "--verify", "--quiet", "refs/heads/" + name + "^{commit}"});
  if (!r.ok()) return errors::Error(fmt::format("failed to read branch {}: {}", name, r.error->Message()), *r.error);
  return TrimSpace(r.output);
}

errors::Result<bool> BranchManager::IsMerged(const std::string& name) const {
  // Branch names hold no glob characters, so the pattern matches this one branch.
  const std::string ref = "refs/heads/" + name;
  platform::ProcessResult upstream = Run(repoPath_, OutputMode::Stdout, {"for-each-ref", "--format=%(upstream)", ref});
  if (!upstream.ok()) {
    return errors::Error(fmt::format("failed to read branch {}: {}", name, upstream.error->Message()), *upstream.error);
  }
  // An upstream that is configured but not fetched counts as none, as it does for git.
  std::string reference = "HEAD";
  if (std::string u = TrimSpace(upstream.output); !u.empty()) {
    if (Run(repoPath_, OutputMode::Silent, {"rev-parse", "--verify", "--quiet", u + "^{commit}"}).ok()) reference = u;
  }
  platform::ProcessResult merged =
      Run(repoPath_, OutputMode::Stdout, {"for-each-ref", "--merged=" + reference, "--format=%(refname)", ref});
  if (!merged.ok()) {
    return errors::Error(fmt::format("failed to read branch {}: {}", name, merged.error->Message()), *merged.error);
  }
  return !TrimSpace(merged.output).empty();
}

errors::Status BranchManager::Switch(const std::string& name) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"switch", "--no-guess", "--end-of-options", name});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to switch branch: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

}  // namespace git
