// Values read from git's worktree list.
#pragma once

#include <string>
#include <string_view>

namespace git {

// The name of the main session, which stands for the repository's main worktree.
inline constexpr std::string_view kMainSessionName = "main";

// One entry of git's worktree list.
struct Worktree {
  std::string Path;    // the folder, as git prints it
  std::string Branch;  // short name without "refs/heads/"; empty for detached or bare entries
  std::string Commit;  // the HEAD line's commit id; empty when there is none

  bool operator==(const Worktree&) const = default;
};

// One session: the main session ("main") or a worktree in this repository's store folder.
struct SessionInfo {
  std::string Name;
  std::string Branch;
  std::string Path;

  bool operator==(const SessionInfo&) const = default;
};

}  // namespace git
