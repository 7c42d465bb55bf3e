// The steps of removing a session that keep what no stash holds: what must stop the
// removal before anything is saved, saving edits git does not show, and putting the work
// back when the removal is refused after the save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "git/index.h"
#include "session/manager.h"

namespace session {

// How a linked worktree stands before its removal.
struct RemovalCheck {
  // Why it must stay (Running names the programs when they are the reason).
  std::optional<errors::Error> error;
  std::vector<RunningProcess> Running;
  // Left locked by a `git worktree add` that never ended: nothing of the user's to save,
  // and the lock is taken off before the removal.
  bool UnfinishedCreation = false;
  // Files marked skip-worktree or assume-unchanged that are on disk: their edits are
  // saved with the rest once the marks are off.
  std::vector<git::MarkedFile> Hidden;
};

// The lock git keeps on a worktree, from the worktree list.
struct WorktreeLock {
  bool Locked = false;
  std::string Reason;
};

// Whether a worktree locked with `lock` is one a `git worktree add` left when it was
// killed: git's own reason, and no program in the worktree or its git folder.
bool IsAbandonedCreation(const std::string& path, const WorktreeLock& lock);

// Everything that stops the removal of the linked worktree at `path` of the repository
// whose main folder is `mainPath`, in order: a folder of another repository, a lock, a
// program running there, a submodule's work.
RemovalCheck CheckRemovable(const std::string& path, const std::string& mainPath, const WorktreeLock& lock);

// Saves the worktree's uncommitted work, `hidden` files included, in a stash; the stash
// made is told in `removal`. False, with the error set, when the worktree must stay.
bool SaveWork(const std::string& path, const std::vector<git::MarkedFile>& hidden, SessionRemoval& removal);

// After the save: false, with the error set and the work put back, when something was
// written in the worktree since.
bool UnchangedSinceSave(const std::string& path, const std::vector<git::MarkedFile>& hidden, SessionRemoval& removal);

// The removal was refused after the save: the stash goes back into the worktree and the
// marks on `hidden` files with it. A stash that does not apply stays and is told.
void PutWorkBack(const std::string& path, const std::vector<git::MarkedFile>& hidden, SessionRemoval& removal);
// The same once git refused the removal, when the worktree is still exactly as the save
// left it: a removal that deleted part of it leaves the stash where it is.
void PutWorkBackIfIntact(const std::string& path, const std::vector<git::MarkedFile>& hidden,
                         SessionRemoval& removal);

}  // namespace session
