// Rebasing in one folder, with an automatic abort when the rebase stops halfway.
#include "git/rebase.h"

#include <fmt/core.h>

#include "git/repository.h"
#include "git/run.h"
#include "platform/interrupt.h"

namespace git {

using platform::OutputMode;

RebaseResult RebaseManager::RebaseCommit(const std::string& commitHash) const {
  // The revision is never read as an option, whatever a branch is called.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"rebase", "--end-of-options", commitHash});
  if (r.ok()) return {.success = true, .hasConflict = false, .err = std::nullopt};

  errors::Error failed(fmt::format("rebase failed: {}, output: {}", r.error->Message(), r.output), *r.error);
  // Whether it stopped halfway is git's state, not its text: the text may be in any
  // language. A rebase that never started leaves nothing to undo.
  errors::Result<Operation> waiting = GetOperationInProgress(repoPath_);
  if (!waiting.ok() || *waiting != Operation::Rebase) {
    return {.success = false, .hasConflict = false, .err = std::move(failed)};
  }
  errors::Result<bool> unmerged = HasUnmergedEntries(repoPath_);
  // Leave the branch as it was; a failed abort is not reported.
  (void)AbortRebase();
  if (platform::Interrupted()) {
    return {.success = false, .hasConflict = false, .err = errors::Error("rebase interrupted, auto-aborted")};
  }
  if (unmerged.ok() && *unmerged) {
    return {.success = false, .hasConflict = true, .err = errors::Error("rebase conflict detected, auto-aborted")};
  }
  // Stopped for another reason (an untracked file in the way of a commit): git's text says which.
  return {.success = false,
          .hasConflict = false,
          .err = errors::Error(fmt::format("rebase stopped halfway, auto-aborted: {}, output: {}", r.error->Message(),
                                           r.output),
                               *r.error)};
}

errors::Status RebaseManager::AbortRebase() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"rebase", "--abort"});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to abort rebase: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

}  // namespace git
