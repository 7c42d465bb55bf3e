// Sessions whose work is finished: why each is, and what its removal must mind.
#pragma once

#include <string_view>

#include "session/store.h"

namespace session {

// Why a session's work counts as finished, in the order the reasons are looked for.
enum class FinishReason {
  Merged,             // its branch's tip is reachable from the main branch
  SquashMerged,       // its changes are in the main branch already, as one commit or each
  UpstreamGone,       // its upstream was set, and that remote branch is gone
  PullRequestMerged,  // gh: its pull request was merged
  PullRequestClosed,  // gh: its pull request was closed without a merge
  Empty,              // no commits of its own: at or behind the main branch, never moved
};

// The reason as the table shows it: "merged", "squash-merged", "upstream gone", ...
std::string_view ReasonText(FinishReason reason);
// Whether the branch of a session finished for `reason` is deleted without asking: the
// others may hold commits that are nowhere else, and the user is asked about each.
bool DeletesBranchUnasked(FinishReason reason);

struct FinishedSession {
  SessionInfo Session;
  FinishReason Reason = FinishReason::Merged;
  bool Missing = false;      // its folder is gone; only git's record of it is left
  bool HalfRemoved = false;  // an interrupted removal left its folder without its .git
  bool Locked = false;       // git worktree lock: it stays
  bool Dirty = false;        // uncommitted work, stashed before the removal
};

}  // namespace session
