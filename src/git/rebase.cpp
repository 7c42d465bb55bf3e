// Rebasing in one folder, with an automatic abort when the rebase stops halfway.
#include "git/rebase.h"

#include <fmt/core.h>

#include "git/repository.h"
#include "git/run.h"
#include "platform/interrupt.h"

namespace git {

using platform::OutputMode;

errors::Status RebaseManager::RebaseCommit(const std::string& commitHash,
                                          const std::function<void()>& afterAbort) const {
  // git runs out of reach of the terminal's ctrl-c and hang-up, as its abort does: killed
  // halfway through a checkout, it can leave its index locked or files it wrote unrecorded,
  // and then refuse the abort that would put the branch back. An interrupt is recorded and
  // takes effect once git has ended: a rebase that stopped is aborted below.
  platform::ShieldedChildren shield;
  // The revision is never read as an option, whatever a branch is called. git's own
  // stash would put the changes back after the rebase, conflicts and all, and still end
  // with success.
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"rebase", "--no-autostash", "--end-of-options", commitHash});
  if (r.ok()) return {};

  errors::Error failed = FailedRun("rebase failed", r);
  // Whether it stopped halfway is git's state, not its text: the text may be in any
  // language. A rebase that never started leaves nothing to undo.
  errors::Result<Operation> waiting = GetOperationInProgress(repoPath_);
  if (!waiting.ok() || *waiting != Operation::Rebase) return failed;
  errors::Result<bool> unmerged = HasUnmergedEntries(repoPath_);
  // Leave the branch as it was.
  platform::ProcessResult abort = Run(repoPath_, OutputMode::Combined, {"rebase", "--abort"});
  if (!abort.ok() && quitUnstartedRebase()) abort = platform::ProcessResult{};
  if (!abort.ok()) {
    std::string reason = FirstErrorLine(abort.output);
    if (reason.empty()) reason = abort.error->Message();
    return errors::Error(fmt::format("rebase stopped halfway and is still in progress in {}: the abort failed: {}\n"
                                     "Finish the abort there with: git rebase --abort",
                                     repoPath_, reason),
                         *abort.error);
  }
  if (afterAbort) afterAbort();
  if (platform::Interrupted()) return errors::Error("rebase interrupted, auto-aborted");
  if (unmerged.ok() && *unmerged) return errors::Error(errors::ErrRebaseConflict);
  // Stopped for another reason (an untracked file in the way of a commit): git's text says which.
  return FailedRun("rebase stopped halfway, auto-aborted", r);
}

bool RebaseManager::quitUnstartedRebase() const {
  // git writes its state (the branch's name first) before it moves HEAD off the branch,
  // so a rebase killed in between leaves a state folder that `--abort` cannot read. With
  // HEAD still on its branch and no tracked file changed, nothing was replayed yet:
  // `--quit` takes away that folder and touches nothing else.
  if (!Run(repoPath_, OutputMode::Silent, {"symbolic-ref", "--quiet", "HEAD"}).ok()) return false;
  platform::ProcessResult status =
      Run(repoPath_, OutputMode::Stdout,
          {kNoOptionalLocks, "status", "--porcelain", "--untracked-files=no", "--ignore-submodules"});
  if (!status.ok() || !status.output.empty()) return false;
  if (!Run(repoPath_, OutputMode::Silent, {"rebase", "--quit"}).ok()) return false;
  errors::Result<Operation> waiting = GetOperationInProgress(repoPath_);
  return waiting.ok() && *waiting == Operation::None;
}

errors::Status RebaseManager::AbortRebase() const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"rebase", "--abort"});
  if (!r.ok()) return FailedRun("failed to abort rebase", r);
  return {};
}

}  // namespace git
