// Finding the sessions whose work is finished: a few git runs for all of them, then one
// for each branch that is not plainly merged, and one gh run for what is left.
#include "session/finished.h"

#include <map>
#include <set>

#include "git/branch.h"
#include "git/merged.h"
#include "git/stash.h"
#include "platform/env.h"
#include "platform/files.h"
#include "session/concurrent.h"
#include "session/manager.h"
#include "session/manager_facts.h"
#include "session/pull_requests.h"

namespace session {

std::string_view ReasonText(FinishReason reason) {
  switch (reason) {
    case FinishReason::Merged: return "merged";
    case FinishReason::SquashMerged: return "squash-merged";
    case FinishReason::UpstreamGone: return "upstream gone";
    case FinishReason::PullRequestMerged: return "pull request merged";
    case FinishReason::PullRequestClosed: return "pull request closed";
    case FinishReason::Empty: return "empty";
  }
  return "";
}

bool DeletesBranchUnasked(FinishReason reason) {
  return reason != FinishReason::UpstreamGone && reason != FinishReason::PullRequestClosed;
}

namespace {

// A session looked at: its branch's ref and tip, its lock, and, once found, why it is
// finished.
struct Candidate {
  SessionInfo Session;
  std::string Ref;
  std::string Tip;
  bool Locked = false;
  std::optional<FinishReason> Reason;
};

// The candidates not yet known to be finished.
std::vector<Candidate*> open(std::vector<Candidate>& candidates) {
  std::vector<Candidate*> left;
  for (Candidate& c : candidates) {
    if (!c.Reason) left.push_back(&c);
  }
  return left;
}

}  // namespace

errors::Result<std::vector<FinishedSession>> Manager::FindFinishedSessions() {
  TRY_ASSIGN(std::vector<SessionInfo> sessions, ListSessions());
  TRY_ASSIGN(std::string mainPath, MainRepoPath());
  const Facts& facts = listWorktrees();

  std::vector<std::string> branches;
  for (const SessionInfo& s : sessions) branches.push_back(s.Branch);
  readRefs(branches);
  if (!facts_->refs->ok()) return firstError(facts_->refs->error());
  const std::map<std::string, git::RefInfo>& refs = **facts_->refs;
  std::string baseRef;
  const std::string mainBranch = mainBranchFrom(refs, Config().Git.DefaultBranch, &baseRef);
  if (mainBranch.empty()) return noMainBranch(Config().Git.DefaultBranch);

  std::vector<Candidate> candidates;
  for (const SessionInfo& s : sessions) {
    if (s.Branch.empty() || s.Branch == mainBranch || s.Branch == "main" || s.Branch == "master") continue;
    if (IsMainWorktree(s.Path)) continue;
    Candidate c;
    c.Session = s;
    c.Ref = "refs/heads/" + s.Branch;
    if (!refs.contains(c.Ref)) continue;  // a branch deleted under its worktree
    for (const git::Worktree& wt : (*facts.worktrees)->Entries()) {
      if (platform::SamePath(wt.Path, s.Path)) {
        c.Tip = wt.Commit;
        c.Locked = wt.Locked;
      }
    }
    candidates.push_back(std::move(c));
  }
  if (candidates.empty()) return std::vector<FinishedSession>();

  // Merged, or never moved from where it was made.
  std::vector<std::string> asked;
  for (const Candidate& c : candidates) asked.push_back(c.Ref);
  TRY_ASSIGN(git::MergedRefs merged, git::ReadMergedRefs(mainPath, baseRef, asked));
  std::vector<std::string> reachable(merged.Merged.begin(), merged.Merged.end());
  std::set<std::string> moved;
  if (!reachable.empty()) {
    TRY_ASSIGN(moved, git::MovedRefs(mainPath, reachable));
  }
  for (Candidate& c : candidates) {
    if (merged.Merged.contains(c.Ref)) c.Reason = moved.contains(c.Ref) ? FinishReason::Merged : FinishReason::Empty;
  }

  // Changes already in the main branch: one merge each, side by side. A branch that
  // cannot be told stays unfinished.
  std::vector<Candidate*> left = open(candidates);
  // One byte each, as the tasks write side by side (std::vector<bool> packs bits).
  std::vector<unsigned char> squashed(left.size(), 0);
  RunInOrder(
      left.size(),
      [&](size_t i) {
        errors::Result<bool> in = git::ChangesAreIn(mainPath, baseRef, merged.BaseTree, left[i]->Ref);
        squashed[i] = in.ok() && *in;
      },
      [&](size_t i) {
        if (squashed[i]) left[i]->Reason = FinishReason::SquashMerged;
      });

  // An upstream that is set but no longer there.
  left = open(candidates);
  std::vector<std::string> upstreams;
  for (const Candidate* c : left) {
    const std::string& upstream = refs.at(c->Ref).Upstream;
    if (!upstream.empty()) upstreams.push_back(upstream);
  }
  if (!upstreams.empty()) {
    TRY_ASSIGN(auto present, git::ReadRefs(mainPath, upstreams));
    for (Candidate* c : left) {
      const std::string& upstream = refs.at(c->Ref).Upstream;
      if (!upstream.empty() && !present.contains(upstream)) c->Reason = FinishReason::UpstreamGone;
    }
  }

  // The pull requests, when gh can tell.
  left = open(candidates);
  if (!left.empty()) {
    if (std::optional<std::vector<ListedPullRequest>> requests = ListPullRequests(mainPath)) {
      for (Candidate* c : left) {
        std::optional<ListedPullRequest::State> state = PullRequestStateOf(*requests, c->Session.Branch, c->Tip);
        if (state == ListedPullRequest::State::Merged) c->Reason = FinishReason::PullRequestMerged;
        if (state == ListedPullRequest::State::Closed) c->Reason = FinishReason::PullRequestClosed;
      }
    }
  }

  std::vector<FinishedSession> finished;
  for (Candidate& c : candidates) {
    if (!c.Reason) continue;
    FinishedSession f;
    f.Session = std::move(c.Session);
    f.Reason = *c.Reason;
    f.Missing = platform::EntryAt(f.Session.Path) == platform::EntryType::None;
    f.HalfRemoved = IsHalfRemoved(f.Session.Path);
    f.Locked = c.Locked;
    finished.push_back(std::move(f));
  }
  // The work a removal would stash, asked side by side of the sessions that would go.
  std::vector<unsigned char> dirty(finished.size(), 0);
  RunInOrder(
      finished.size(),
      [&](size_t i) {
        // Only a whole worktree has work of its own: git would take a folder without
        // its .git for whatever repository encloses it.
        if (finished[i].Missing || finished[i].HalfRemoved || finished[i].Locked) return;
        errors::Result<bool> work = git::HasWorkToSave(finished[i].Session.Path);
        dirty[i] = work.ok() && *work;
      },
      [&](size_t i) { finished[i].Dirty = dirty[i]; });
  return finished;
}

}  // namespace session
