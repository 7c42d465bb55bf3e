// The session manager's rebase: the current branch onto another worktree's, and what
// rebase asks of its source and targets first.
#include <fmt/core.h>

#include <functional>
#include <set>

#include "git/commit.h"
#include "git/footprint.h"
#include "git/rebase.h"
#include "git/repository.h"
#include "git/worktree.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "session/concurrent.h"
#include "session/manager.h"
#include "session/manager_facts.h"

namespace session {

namespace {

// A rebase's outcome as the manager reports it; a conflict keeps its kind.
errors::Status rebaseOutcome(errors::Status result) {
  if (result.ok()) return result;
  if (errors::IsRebaseConflict(result.error())) {
    return errors::Error("rebase aborted due to conflicts: " + result.error().Message(), result.error());
  }
  return result;
}

// Runs independent questions side by side; each writes only its own answer.
void askSideBySide(const std::vector<std::function<void()>>& asks) {
  RunInOrder(asks.size(), [&](size_t i) { asks[i](); }, [](size_t) {});
}

}  // namespace

errors::Status nothingInTheWay(const std::vector<std::string>& inTheWay, const std::string& dir) {
  if (inTheWay.empty()) return {};
  std::string paths = inTheWay.front();
  if (inTheWay.size() > 1) paths += fmt::format(" and {} more", inTheWay.size() - 1);
  return errors::Error(
      fmt::format("rebasing would overwrite {}, not tracked in {}; move it out of the way first", paths, dir));
}

errors::Error footprintFailed(const errors::Error& err) {
  return errors::Error("failed to check for untracked files: " + err.Message(), err);
}

void Manager::ReadRebaseSource() {
  std::optional<errors::Result<git::TrackedStatus>> status;
  std::optional<errors::Result<git::WorktreeList>> listed;
  // Independent questions, asked side by side.
  std::vector<std::function<void()>> asks;
  if (!facts_->folderStatus) asks.emplace_back([&] { status = git::GetTrackedStatus(folder_); });
  if (!facts_->worktrees) asks.emplace_back([&] { listed = git::NewWorktreeManager(folder_).List(); });
  askSideBySide(asks);
  if (status) {
    if (status->ok()) facts_->repositoryKnown = true;
    facts_->folderStatus = std::move(status);
  }
  if (listed) {
    if (listed->ok()) facts_->repositoryKnown = true;
    facts_->worktrees = std::move(listed);
  }
  // Read in the worktree's git folder, which the list names.
  if (!facts_->idle.contains(folder_)) (void)CheckNoOperationInProgress(folder_);
}

void Manager::ReadRebaseTarget(const std::string& path) {
  std::optional<errors::Status> idle;
  std::optional<bool> changes;
  std::vector<std::function<void()>> asks;
  const std::string gitDir = ownGitDir(path);
  if (!facts_->idle.contains(path)) {
    // Read at once when the worktree's git folder is known: no git run to wait for.
    if (gitDir.empty()) {
      asks.emplace_back([&] { idle = checkIdle(path, gitDir); });
    } else {
      idle = checkIdle(path, gitDir);
    }
  }
  if (!facts_->changes.contains(path)) asks.emplace_back([&] { changes = git::HasUncommittedChanges(path); });
  askSideBySide(asks);
  if (idle) facts_->idle.emplace(path, std::move(*idle));
  if (changes) facts_->changes.emplace(path, *changes);
}

void Manager::MarkWorktrees(const std::vector<WorktreeInfo>& worktrees, const std::string& branch,
                            const std::function<void(size_t, WorktreeMark)>& show) {
  const std::string branchCommit = knownCommitOf(branch);
  // One byte each: the tasks write their answers side by side, and vector<bool> would pack
  // neighbours' answers into one word that two threads then write at once.
  std::vector<char> changes(worktrees.size(), 0);
  std::vector<WorktreeMark> marks(worktrees.size(), WorktreeMark::Clean);
  RunInOrder(
      worktrees.size(),
      [&](size_t i) {
        const WorktreeInfo& wt = worktrees[i];
        changes[i] = git::HasUncommittedChanges(wt.Path);
        if (changes[i]) {
          marks[i] = WorktreeMark::Changes;
        } else if (branchCommit.empty() || wt.Commit != branchCommit) {
          errors::Result<int> diff = git::GetCommitCountDifference(wt.Path, branch);
          if (diff.ok() && *diff > 0) marks[i] = WorktreeMark::Ahead;
        }
      },
      [&](size_t i) {
        facts_->changes.emplace(worktrees[i].Path, changes[i]);
        show(i, marks[i]);
      });
}

errors::Status Manager::CheckCleanForRebase() {
  if (!facts_->folderStatus) facts_->folderStatus = git::GetTrackedStatus(folder_);
  // A status git could not give counts as clean; git's own refusal then says why. git's
  // rebase.autoStash is never used: its stash is put back after the rebase, conflicts
  // and all, under a rebase that still ends well.
  bool changed = facts_->folderStatus->ok() && (*facts_->folderStatus)->HasTrackedChanges;
  if (!changed) return {};
  return errors::WithKind(errors::ErrUncommittedChanges, folder_);
}

errors::Status Manager::rebaseGuarded(const std::string& dir, const std::string& root, const std::string& revision,
                                      bool checkFirst) {
  if (!checkFirst) return rebaseOutcome(git::NewRebaseManager(dir).RebaseCommit(revision));
  errors::Result<git::RebaseFootprint> footprint = git::GetRebaseFootprint(root, revision, true);
  if (!footprint.ok()) return footprintFailed(footprint.error());
  if (errors::Status clear = nothingInTheWay(git::FootprintInTheWay(root, *footprint), root); !clear.ok()) {
    return clear;
  }
  // What an abort leaves that was not here before, the rebase wrote.
  std::set<std::string> before = git::ExistingUntracked(root, *footprint);
  return rebaseOutcome(git::NewRebaseManager(dir).RebaseCommit(
      revision, [&] { git::RemoveWrittenPaths(root, *footprint, before); }));
}

errors::Status Manager::CommitAndRebaseSession(const WorktreeInfo& target, const std::string& commitMessage) {
  errors::Result<Change> change = beginChange();
  if (!change.ok()) return change.error();
  // An interrupt lets the git run in progress end; a rebase it stopped is aborted.
  platform::InterruptScope interrupts;
  // Usually known already: the command asked before it asked for the message.
  bool changed = HasUncommittedChanges(target.Path);
  const std::string root = worktreeRoot();
  if (!changed) return errors::Error("no changes to commit in session");
  git::CommitManager commits = git::NewCommitManager(target.Path);
  if (errors::Status staged = commits.StageAll(); !staged.ok()) {
    return errors::Error("failed to stage changes: " + staged.error().Message(), staged.error());
  }
  if (errors::Status committed = commits.Commit(commitMessage); !committed.ok()) {
    return errors::Error("failed to commit: " + committed.error().Message(), committed.error());
  }
  errors::Result<std::string> hash = commits.GetLastCommitHash();
  if (!hash.ok()) return errors::Error("failed to get commit hash: " + hash.error().Message(), hash.error());
  // The commit stays, as it does after a conflict; the rebase does not start.
  if (platform::Interrupted()) return errors::Error("interrupted before the rebase, the commit stays");

  // The branch of our own folder moves onto the session's new commit.
  return rebaseGuarded(folder_, root, *hash, true);
}

errors::Status Manager::RebaseSession(const WorktreeInfo& target) {
  errors::Result<Change> change = beginChange();
  if (!change.ok()) return change.error();
  // The branch itself, whatever its name: never an option, a tag or a file.
  const std::string onto = "refs/heads/" + target.Branch;
  // A detached worktree has no branch; git's refusal of the rebase says so. At our own
  // commit the rebase changes no file, so nothing can be in its way.
  const std::string ownCommit =
      facts_->folderStatus && facts_->folderStatus->ok() ? (*facts_->folderStatus)->Commit : std::string();
  const bool check = !target.Branch.empty() && (ownCommit.empty() || target.Commit != ownCommit);
  const std::string root = worktreeRoot();
  platform::InterruptScope interrupts;
  return rebaseGuarded(folder_, root, onto, check);
}

}  // namespace session
