// The session manager's fanout: every other worktree's branch onto the current one,
// after its safety checks of each target.
#include <set>

#include "git/footprint.h"
#include "git/rebase.h"
#include "git/repository.h"
#include "platform/env.h"
#include "session/concurrent.h"
#include "session/manager.h"
#include "session/manager_facts.h"

namespace session {

namespace {

// Fanout's checks of one target and, when it is to be rebased, what the rebase touches.
struct CheckedTarget {
  TargetCheck check;
  std::optional<git::RebaseFootprint> footprint;
};

// Fanout's checks of one target, in order; reads nothing of the manager, so targets can
// be checked side by side. `sourceCommit` is the branch's commit when known; `gitDir` the
// target's own git folder when known.
CheckedTarget checkTarget(const WorktreeInfo& target, const std::string& branch, const std::string& sourceCommit,
                          const std::string& gitDir) {
  using Verdict = TargetCheck::Verdict;
  CheckedTarget checked;
  TargetCheck& check = checked.check;
  // A rebase, merge or cherry-pick left halfway would be taken up by this rebase.
  if (errors::Status idle = checkIdle(target.Path, gitDir); !idle.ok()) {
    check.Outcome = Verdict::Busy;
    check.Error = idle.error();
    return checked;
  }
  if (git::HasUncommittedChanges(target.Path)) {
    check.Outcome = Verdict::Changes;
    return checked;
  }
  // At the source's own commit: up to date, and the rebase changes no file.
  if (!sourceCommit.empty() && target.Commit == sourceCommit) return checked;
  errors::Result<git::CommitCounts> counts = git::GetCommitCounts(target.Path, branch);
  if (!counts.ok()) {
    check.Outcome = Verdict::CheckFailed;
    check.Error = counts.error();
    return checked;
  }
  check.Behind = counts->Behind;
  check.Own = counts->Own;
  // Lacking nothing of the source: nothing to rebase.
  if (check.Behind == 0) return checked;
  // Ignored files (a local.env) are not changes, yet the rebase would replace them: where
  // the source's files land, and wherever one of the target's own commits is replayed.
  errors::Result<git::RebaseFootprint> footprint =
      git::GetRebaseFootprint(target.Path, "refs/heads/" + branch, check.Own > 0);
  if (!footprint.ok()) {
    check.Outcome = Verdict::CheckFailed;
    check.Error = footprint.error();
    return checked;
  }
  check.Untracked = git::FootprintInTheWay(target.Path, *footprint);
  if (!check.Untracked.empty()) check.Outcome = Verdict::InTheWay;
  checked.footprint = std::move(*footprint);
  return checked;
}

}  // namespace

void Manager::ReadFanoutTargets(const std::vector<WorktreeInfo>& targets) {
  std::vector<std::string> branches;
  for (const WorktreeInfo& wt : targets) branches.push_back(wt.Branch);
  readRefs(branches);
}

void Manager::CheckFanoutTargets(const std::vector<WorktreeInfo>& targets, const std::string& branch,
                                 const std::function<void(size_t, const TargetCheck&)>& show) {
  const std::string sourceCommit = knownCommitOf(branch);
  // Without an answer from git no branch counts as the main one; the checks still run.
  errors::Result<std::string> mainBranch = MainBranch();
  const std::string main = mainBranch.ok() ? *mainBranch : std::string();
  std::vector<CheckedTarget> checks(targets.size());
  std::vector<std::string> gitDirs;
  gitDirs.reserve(targets.size());
  for (const WorktreeInfo& target : targets) gitDirs.push_back(ownGitDir(target.Path));
  RunInOrder(
      targets.size(),
      [&](size_t i) {
        if (!main.empty() && targets[i].Branch == main) {
          checks[i].check.Outcome = TargetCheck::Verdict::MainBranch;
          return;
        }
        checks[i] = checkTarget(targets[i], branch, sourceCommit, gitDirs[i]);
      },
      [&](size_t i) {
        if (facts_->refs && facts_->refs->ok()) {
          auto ref = (*facts_->refs)->find("refs/heads/" + targets[i].Branch);
          checks[i].check.HasUpstream = ref != (*facts_->refs)->end() && !ref->second.Upstream.empty();
        }
        if (checks[i].footprint) facts_->footprints.insert_or_assign(targets[i].Path, std::move(*checks[i].footprint));
        show(i, checks[i].check);
      });
}

errors::Status Manager::RebaseWorktree(const WorktreeInfo& target, const std::string& branch) {
  errors::Result<Change> change = beginChange();
  if (!change.ok()) return change.error();
  const std::string onto = "refs/heads/" + branch;
  auto known = facts_->footprints.find(target.Path);
  if (known == facts_->footprints.end()) {
    errors::Result<git::RebaseFootprint> footprint = git::GetRebaseFootprint(target.Path, onto, true);
    if (!footprint.ok()) return footprintFailed(footprint.error());
    known = facts_->footprints.emplace(target.Path, std::move(*footprint)).first;
  }
  const git::RebaseFootprint& footprint = known->second;
  // Looked at again on disk (no git run): the user may have made a file since the plan.
  if (errors::Status clear = nothingInTheWay(git::FootprintInTheWay(target.Path, footprint), target.Path);
      !clear.ok()) {
    return clear;
  }
  std::set<std::string> before = git::ExistingUntracked(target.Path, footprint);
  return git::NewRebaseManager(target.Path).RebaseCommit(
      onto, [&] { git::RemoveWrittenPaths(target.Path, footprint, before); });
}

}  // namespace session
