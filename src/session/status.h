// The state of one session as the list shows it: changes in its worktree, its commits
// against the main branch and its upstream, a git command waiting there, and the age of
// its last commit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "errors/errors.h"

namespace session {

struct SessionStatus {
  std::string Name;
  std::string Branch;  // empty when detached
  std::string Path;
  bool Main = false;  // the repository's main worktree
  std::string Head;   // HEAD's commit; empty on a branch without commits yet

  // The branch's upstream as git shows it ("origin/feature"); nothing when none is set.
  std::optional<std::string> Upstream;
  // Commits HEAD has that the main branch lacks, and the main branch's that HEAD lacks.
  int Ahead = 0;
  int Behind = 0;
  // The same against the upstream; both 0 when it is gone or there is none.
  int UpstreamAhead = 0;
  int UpstreamBehind = 0;
  // An upstream is set, but its branch is no longer there (deleted on the remote and
  // fetched with --prune, say).
  bool UpstreamGone = false;

  // Files in the worktree: with staged changes, with changes not staged, untracked (as
  // git status shows them), and with a conflict waiting to be resolved (counted only
  // there, not as staged or modified).
  int Staged = 0;
  int Modified = 0;
  int Untracked = 0;
  int Conflicted = 0;

  // git's word for the command waiting to be finished there: "rebase", "merge",
  // "cherry-pick", "revert" or "am"; empty when none.
  std::string Operation;
  // The session's folder is gone, or only what a killed removal left of it (no .git);
  // nothing else of the worktree was read.
  bool Missing = false;
  // When the last commit (HEAD's) was made, in seconds since 1970 (UTC); nothing when
  // there is no commit.
  std::optional<std::int64_t> LastCommit;
  // The per-repository setup of the session did not finish there (its mark is set).
  bool SetupIncomplete = false;

  // Why part of the state could not be read; what was read is kept.
  std::optional<errors::Error> error;
};

}  // namespace session
