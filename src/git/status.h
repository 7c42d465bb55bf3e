// What one status run tells of a worktree: its head, its upstream and the counts of
// changed files, as the session list shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.h"

namespace git {

struct WorktreeStatus {
  std::string Commit;    // HEAD's commit; empty on a branch without commits yet
  std::string Upstream;  // the branch's upstream as git shows it; empty when none is set
  // The commits HEAD has that the upstream lacks, and the upstream's that HEAD lacks;
  // nothing when git could not count them (no upstream, or it is gone).
  std::optional<int> UpstreamAhead;
  std::optional<int> UpstreamBehind;
  int Staged = 0;      // files with changes in the index
  int Modified = 0;    // files with changes in the worktree not staged
  int Untracked = 0;   // untracked entries, as status shows them (a new folder is one)
  int Conflicted = 0;  // unmerged files, counted only here

  bool operator==(const WorktreeStatus&) const = default;
};

// Reads "status --porcelain=v2 -z --branch".
WorktreeStatus ParseWorktreeStatus(std::string_view output);
// One status run in the worktree at `dir`, untracked files as status.showUntrackedFiles
// shows them.
errors::Result<WorktreeStatus> GetWorktreeStatus(const std::string& dir);

// When `commit` was made (its committer date), in seconds since 1970, asked in `dir`.
errors::Result<std::int64_t> GetCommitTime(const std::string& dir, const std::string& commit);

}  // namespace git
