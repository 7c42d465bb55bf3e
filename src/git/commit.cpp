// Commit operations run in one folder: changes, staging, committing, the last commit.
#include "git/commit.h"

#include <fmt/core.h>

#include "git/run.h"

namespace git {

using platform::OutputMode;

bool CommitManager::HasChanges() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"status", "--porcelain"});
  return r.ok() && !TrimSpace(r.output).empty();
}

errors::Status CommitManager::StageAll() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"add", "-A"});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to stage changes: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

errors::Status CommitManager::Commit(const std::string& message) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"commit", "-m", message});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to commit: {}, output: {}", r.error->Message(), r.output), *r.error);
  }
  return {};
}

errors::Result<std::string> CommitManager::GetLastCommitHash() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"rev-parse", "HEAD"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to get last commit");
  return TrimSpace(r.output);
}

}  // namespace git
