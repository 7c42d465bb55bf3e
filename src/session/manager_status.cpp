// The session manager's reading of each session's state for the list: the refs once,
// then every worktree side by side.
#include <fmt/core.h>

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "git/branch.h"
#include "git/own_git_dir.h"
#include "git/repository.h"
#include "git/status.h"
#include "platform/files.h"
#include "session/concurrent.h"
#include "session/manager.h"
#include "session/manager_facts.h"
#include "session/setup_marker.h"

namespace session {

namespace {

// The state the refs tell of a session's branch: its upstream and its last commit.
void fillFromRefs(SessionStatus& status, const std::map<std::string, git::BranchRef>& refs) {
  if (status.Branch.empty()) return;
  auto branch = refs.find("refs/heads/" + status.Branch);
  if (branch == refs.end()) return;
  status.LastCommit = branch->second.CommitTime;
  if (branch->second.Upstream.empty()) return;
  status.Upstream = branch->second.UpstreamShort.empty() ? branch->second.Upstream : branch->second.UpstreamShort;
  // Told by the refs, never by git's words for it, which are translated.
  status.UpstreamGone = !refs.contains(branch->second.Upstream);
}

// What the worktree tells of itself, read with git; touches nothing of the manager, so
// worktrees are read side by side. `baseRef` is the main branch's ref to count commits
// against, empty when there is none.
void readWorktree(SessionStatus& status, const std::string& baseRef) {
  // What a killed removal left is no worktree: git would answer there for whatever
  // repository lies around the folder.
  if (platform::IsNotExist(status.Path) || IsHalfRemoved(status.Path)) {
    status.Missing = true;
    return;
  }
  // A session's folder is the top of its worktree, whose .git names its own git folder.
  const std::string gitDir = git::ReadOwnGitDir(status.Path);
  status.SetupIncomplete = IsSetupIncomplete(status.Path);
  auto failed = [&](const errors::Error& err) {
    if (!status.error) {
      status.error = errors::Error(fmt::format("failed to read the state of {}: {}", status.Path, err.Message()), err);
    }
  };
  if (errors::Result<git::WorktreeStatus> st = git::GetWorktreeStatus(status.Path); st.ok()) {
    status.Head = st->Commit;
    status.Staged = st->Staged;
    status.Modified = st->Modified;
    status.Untracked = st->Untracked;
    status.Conflicted = st->Conflicted;
    if (!status.UpstreamGone) {
      status.UpstreamAhead = st->UpstreamAhead.value_or(0);
      status.UpstreamBehind = st->UpstreamBehind.value_or(0);
    }
  } else {
    failed(st.error());
  }
  errors::Result<git::Operation> waiting = gitDir.empty()
                                               ? git::GetOperationInProgress(status.Path)
                                               : errors::Result<git::Operation>(git::OperationInGitDir(gitDir));
  if (waiting.ok()) {
    status.Operation = git::OperationCommand(*waiting);
  } else {
    failed(waiting.error());
  }
  if (status.Head.empty()) return;
  if (!baseRef.empty()) {
    if (errors::Result<git::CommitCounts> counts = git::GetCommitCountsAgainst(status.Path, baseRef); counts.ok()) {
      status.Ahead = counts->Own;
      status.Behind = counts->Behind;
    } else {
      failed(counts.error());
    }
  }
  // A detached HEAD is no branch the refs tell of.
  if (status.Branch.empty()) {
    if (errors::Result<std::int64_t> time = git::GetCommitTime(status.Path, status.Head); time.ok()) {
      status.LastCommit = *time;
    } else {
      failed(time.error());
    }
  }
}

}  // namespace

errors::Status Manager::SessionStatuses(const std::vector<SessionInfo>& sessions,
                                        const std::function<void(size_t, SessionStatus)>& onEach,
                                        std::stop_token stop) {
  if (!facts_->branchRefs) {
    facts_->branchRefs = git::ReadBranchRefs(folder_);
    if (facts_->branchRefs->ok()) {
      facts_->repositoryKnown = true;
      // They answer what the main branch's rule asks, without another run.
      if (!facts_->refs) {
        std::map<std::string, git::RefInfo> refs;
        for (const auto& [name, ref] : **facts_->branchRefs) refs.emplace(name, git::RefInfo{ref.Symref, ref.Upstream});
        facts_->refs = std::move(refs);
      }
    }
  }
  if (!facts_->branchRefs->ok()) return firstError(facts_->branchRefs->error());
  const std::map<std::string, git::BranchRef>& refs = **facts_->branchRefs;
  std::string baseRef;
  if (facts_->refs->ok()) mainBranchFrom(**facts_->refs, Config().Git.DefaultBranch, &baseRef);

  // Everything the manager knows is read here, on the calling thread; the threads below
  // see only their own session's state.
  // The commits the worktree list names: a missing folder's has no other source.
  std::unordered_map<std::string_view, std::string_view> listedCommits;
  const Facts& facts = listWorktrees();
  if (facts.worktrees->ok()) {
    for (const git::Worktree& wt : (*facts.worktrees)->Entries()) listedCommits.emplace(wt.Path, wt.Commit);
  }
  std::vector<SessionStatus> statuses(sessions.size());
  for (size_t i = 0; i < sessions.size(); ++i) {
    SessionStatus& status = statuses[i];
    status.Name = sessions[i].Name;
    status.Branch = sessions[i].Branch;
    status.Path = sessions[i].Path;
    status.Main = IsMainWorktree(status.Path);
    // A branch without commits is listed at the all-zero id.
    if (auto listed = listedCommits.find(status.Path);
        listed != listedCommits.end() && listed->second.find_first_not_of('0') != std::string_view::npos) {
      status.Head = listed->second;
    }
    fillFromRefs(status, refs);
  }
  std::mutex delivering;
  RunInOrder(
      sessions.size(),
      [&](size_t i) {
        if (stop.stop_requested()) return;
        readWorktree(statuses[i], baseRef);
        std::lock_guard<std::mutex> lock(delivering);
        onEach(i, std::move(statuses[i]));
      },
      [](size_t) {});
  return {};
}

errors::Result<std::vector<SessionStatus>> Manager::SessionStatuses(const std::vector<SessionInfo>& sessions) {
  std::vector<SessionStatus> statuses(sessions.size());
  TRY(SessionStatuses(sessions, [&](size_t i, SessionStatus status) { statuses[i] = std::move(status); }));
  return statuses;
}

}  // namespace session
