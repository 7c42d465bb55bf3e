// Commit operations run in one folder: staging, committing, the last commit.
#include "git/commit.h"

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

errors::Status CommitManager::StageAll() const {
  // With no path given, -A takes in the whole worktree: edits, new files that are not ignored, and
  // deletions.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"add", "-A"});
  if (!r.ok()) return FailedRun("failed to stage changes", r);
  return {};
}

errors::Status CommitManager::Commit(const std::string& message) const {
  // With nothing staged git exits with failure, so an empty commit comes back as an error, not as
  // success.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"commit", "-m", message});
  if (!r.ok()) return FailedRun("failed to commit", r);
  return {};
}

errors::Result<std::string> CommitManager::GetLastCommitHash() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"rev-parse", "HEAD"});
  // A branch without commits ends here, as HEAD names nothing yet.
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to get last commit");
  return text::Trim(r.output);
}

}  // namespace git
