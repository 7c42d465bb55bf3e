// The session manager's carrying of uncommitted work into a new session: recorded before
// anything is made, put in place in the session, and for a move saved as a stash and
// cleared from the folder it came from, in that order.
#include <fmt/core.h>

#include "git/carry.h"
#include "git/stash.h"
#include "platform/env.h"
#include "platform/interrupt.h"
#include "session/manager.h"
#include "session/manager_facts.h"
#include "text/text.h"

namespace session {

errors::Result<std::string> Manager::ResolveBase(const std::string& name) {
  errors::Result<std::string> commit = git::ResolveCommit(folder_, name);
  if (!commit.ok()) return errors::Error("Unknown base: " + name);
  return commit;
}

const CarriedWork& Manager::Carried() const { return facts_->carried; }

errors::Status Manager::recordWorkToCarry(const std::string& sessionName, CarryWork carry,
                                         const std::string& branch) {
  facts_->work.reset();
  facts_->carried = CarriedWork{};
  if (carry == CarryWork::Nothing) return {};

  TRY_ASSIGN(std::string root, git::TopLevel(folder_));
  // Half a merge or rebase is no work that another branch could take.
  TRY(CheckNoOperationInProgress(root));
  TRY_ASSIGN(std::string conflicted, git::FirstConflictedPath(root));
  if (!conflicted.empty()) {
    return errors::Error(fmt::format("cannot carry the uncommitted changes: {} has a conflict; resolve it first",
                                     conflicted));
  }
  TRY_ASSIGN(std::string indexFile, git::IndexFile(root));
  // Nothing is made yet; an interrupt only has the temporary index files removed.
  platform::InterruptScope interrupts;
  const std::string message =
      fmt::format("{} session {}", carry == CarryWork::Move ? "moved to" : "carried into", sessionName);
  errors::Result<git::Work> recorded = git::RecordWork(root, indexFile, branch, message);
  if (platform::Interrupted()) return errors::Error("interrupted, nothing was created");
  TRY_ASSIGN(git::Work work, std::move(recorded));

  facts_->carried.From = branch.empty() ? platform::BaseName(root) : branch;
  facts_->work = std::move(work);
  facts_->workRoot = std::move(root);
  facts_->workIndexFile = std::move(indexFile);
  facts_->workMessage = fmt::format("On {}: {}", branch.empty() ? "(no branch)" : branch, message);
  return {};
}

errors::Status Manager::carryWorkInto(const std::string& path, const std::string& base, const std::string& baseName) {
  if (!facts_->work || facts_->work->Commit.empty()) return {};
  const git::Work& work = *facts_->work;
  if (errors::Status applied = git::ApplyWork(path, work); !applied.ok()) {
    if (platform::Interrupted()) return applied;
    // Said by file, whatever language git speaks.
    std::vector<std::string> colliding = git::CollidingPaths(path, work, base.empty() ? work.Head : base);
    if (colliding.empty()) return applied;
    return errors::Error(fmt::format("the uncommitted changes cannot be carried onto {}: {} changed there too",
                                     baseName.empty() ? "HEAD" : baseName, text::Join(colliding, ", ")),
                         applied.error());
  }
  facts_->carried.Carried = true;
  return {};
}

errors::Status Manager::moveWorkOut() {
  if (!facts_->work || facts_->work->Commit.empty()) return {};
  const git::Work& work = *facts_->work;
  const std::string& root = facts_->workRoot;
  const errors::Error interrupted("interrupted, nothing was created");
  if (platform::Interrupted()) return interrupted;

  // Saved first: from here on the stash holds the work whatever happens to the folder.
  if (errors::Status stored = git::StoreWork(root, work, facts_->workMessage); !stored.ok()) {
    // git may have been stopped just after it added the entry.
    (void)git::DropStash(root, work.Commit);
    return stored;
  }
  facts_->carried.StashCommit = work.Commit;
  // Until the folder is cleared, taking the move back takes the stash entry back too.
  auto takeBackStash = [&](errors::Error why) -> errors::Error {
    if (errors::Status dropped = git::DropStash(root, work.Commit); !dropped.ok()) {
      return errors::Error(why.Message() + "; the stash entry stays: " + dropped.error().Message(), why);
    }
    facts_->carried.StashCommit.clear();
    return why;
  };
  if (platform::Interrupted()) return takeBackStash(interrupted);
  // A file written while the work was carried would be lost by the clearing.
  errors::Result<std::string> now = git::WorkTrees(root, facts_->workIndexFile);
  if (!now.ok()) return takeBackStash(now.error());
  if (*now != work.Trees) {
    return takeBackStash(errors::Error(fmt::format(
        "the uncommitted changes of {} changed while they were moved; nothing was moved", facts_->carried.From)));
  }
  if (platform::Interrupted()) return takeBackStash(interrupted);

  // Never halfway: an interrupt waits for the clearing to end.
  errors::Status cleared;
  {
    platform::ShieldedChildren shield;
    cleared = git::ClearWork(root);
  }
  if (!cleared.ok()) {
    // The session and the stash both hold the work; the session stays.
    facts_->carried.MoveError = cleared.error();
    return {};
  }
  if (!platform::Interrupted()) return {};
  // Taken back: the stash goes back into the folder, which is as it was at HEAD, so it
  // applies as it was made.
  if (errors::Status putBack = git::PopStash(root, work.Commit); !putBack.ok()) {
    facts_->carried.MoveError =
        errors::Wrap(putBack.error(), "interrupted, and the uncommitted changes could not be put back in place");
    return {};
  }
  facts_->carried.StashCommit.clear();
  return interrupted;
}

}  // namespace session
