// Values read from git's worktree list.
#pragma once

#include <string_view>

namespace git {

// One entry of git's worktree list, read in place: the fields are views into the text
// git printed, so they live as long as that text (see WorktreeList).
struct Worktree {
  std::string_view Path;    // the folder, as git prints it
  std::string_view Branch;  // short name without "refs/heads/"; empty for detached or bare entries
  std::string_view Commit;  // the HEAD line's commit id; empty when there is none
  bool Bare = false;        // the repository itself, without a checkout (only ever the first entry)
  bool Locked = false;      // `git worktree lock` keeps git from removing it
  std::string_view LockReason{};  // the reason given with the lock; empty when none was

  bool operator==(const Worktree&) const = default;
};

}  // namespace git
