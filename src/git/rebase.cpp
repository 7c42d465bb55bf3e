// Rebasing in one folder, with an automatic abort when git reports a conflict.
#include "git/rebase.h"

#include <fmt/core.h>

#include "git/run.h"

namespace git {

using platform::OutputMode;

bool IsConflictOutput(std::string_view output) {
  return output.find("conflict") != std::string_view::npos || output.find("CONFLICT") != std::string_view::npos ||
         output.find("Failed to merge") != std::string_view::npos;
}

RebaseResult RebaseManager::RebaseCommit(const std::string& commitHash) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"rebase", commitHash});
  if (r.ok()) return {.success = true, .hasConflict = false, .err = std::nullopt};
  if (IsConflictOutput(r.output)) {
    // Leave the branch as it was; a failed abort is not reported.
    (void)AbortRebase();
    return {.success = false, .hasConflict = true, .err = errors::Error("rebase conflict detected, auto-aborted")};
  }
  return {.success = false,
          .hasConflict = false,
          .err = errors::Error(fmt::format("rebase failed: {}, output: {}", r.error->Message(), r.output), *r.error)};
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
