// What a session is and where sessions live: the worktree store under the home folder
// (~/.tandrel/worktrees/<repository>/<session>), and the rule that tells sessions apart
// from the repository's other worktrees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"

namespace git {
struct Worktree;
}

namespace session {

// The name of the main session, which stands for the repository's main worktree.
inline constexpr std::string_view kMainSessionName = "main";

// One session: the main session ("main") or a worktree in this repository's store folder.
struct SessionInfo {
  std::string Name;
  std::string Branch;
  std::string Path;

  bool operator==(const SessionInfo&) const = default;
};

// The store below the program's folder (~/.tandrel): <folder>/worktrees.
std::string StoreFolderIn(std::string_view programFolder);
// A session's folder, ~/.tandrel/worktrees/<repoName>/<slug>; with an empty slug, the
// repository's folder in the store. Fails when there is no home folder.
errors::Result<std::string> SessionFolder(std::string_view repoName, std::string_view slug);
// Where cleanup puts what an interrupted removal left of this repository's sessions,
// ~/.tandrel/trash/<repoName>. Fails when there is no home folder.
errors::Result<std::string> TrashFolder(std::string_view repoName);
// The same folder as messages show it: "~/.tandrel/worktrees/<repoName>/<slug>".
std::string ShownSessionFolder(std::string_view repoName, std::string_view slug);

// The main session first (when found), then this repository's sessions in git's order.
std::vector<SessionInfo> SessionsFromWorktrees(const std::vector<git::Worktree>& worktrees,
                                               std::string_view repoName);

// The repository's main folder as the worktree list tells it: the first entry, which git
// always gives for the main worktree. Nothing when the list is empty or starts with a
// bare repository, whose main folder is found from git's common folder instead.
std::optional<std::string_view> MainFolderFromWorktrees(const std::vector<git::Worktree>& worktrees);

}  // namespace session
