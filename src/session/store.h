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
// The store itself, ~/.tandrel/worktrees. Fails when there is no home folder.
errors::Result<std::string> StoreFolder();
// A session's folder, ~/.tandrel/worktrees/<repoFolder>/<slug>, where `repoFolder` is the
// repository's folder in the store (see ChooseRepositoryFolder); with an empty slug, that
// folder itself. Fails when there is no home folder.
errors::Result<std::string> SessionFolder(std::string_view repoFolder, std::string_view slug);
// Where cleanup puts what an interrupted removal left of this repository's sessions,
// ~/.tandrel/trash/<repoName>. Fails when there is no home folder.
errors::Result<std::string> TrashFolder(std::string_view repoName);
// The same folder as messages show it: "~/.tandrel/worktrees/<repoFolder>/<slug>".
std::string ShownSessionFolder(std::string_view repoFolder, std::string_view slug);
// A session folder made by SessionFolder as messages show it, its last two elements
// under "~/.tandrel/worktrees/".
std::string ShownSessionPath(std::string_view sessionFolder);

// The repository's name in the store, from the folder git names first in its worktree
// list (the main worktree, or the repository itself when `bare`): that folder's last
// element without a ".git" ending ("shop.git" gives "shop"; so does the git folder of a
// repository made with --separate-git-dir, which git names in place of its work tree). A
// bare repository whose name begins with "." (".bare", ".git") is named after the folder
// it lies in.
std::string RepositoryName(std::string_view mainFolder, bool bare);

// Eight hexadecimal digits worked out from the main folder's path: the same path always
// gives the same digits. They tell apart repositories of one name in the store.
std::string RepositorySuffix(std::string_view mainFolder);

// The repository's folder in the store for a new session: its name, unless that folder
// holds a worktree that is none of `worktrees` (the repository's own), which makes it
// another repository's; then the name, "-" and RepositorySuffix. Once the suffixed folder
// exists it is used from then on, so a repository's sessions stay together.
std::string ChooseRepositoryFolder(std::string_view store, std::string_view repoName, std::string_view mainFolder,
                                   const std::vector<git::Worktree>& worktrees);

// The main session first (when found), then this repository's sessions in git's order.
// The main session is git's first entry, the main worktree, when it is on a branch; a
// bare repository has none. A session is any later entry on a branch whose folder lies
// in one of the repository's store folders: the name, or the name, "-" and eight
// hexadecimal digits (see ChooseRepositoryFolder), under "<anything>/.tandrel/worktrees/"
// or under `resolvedStore`, the store with its links resolved, which is how git records
// a store reached through a link. The folder named after the main folder's last element
// counts too, where sessions were kept before repository names took ".git" endings off.
// With `withDetached`, entries whose HEAD is detached (a rebase stopped there detaches
// it) count as well, their Branch empty.
std::vector<SessionInfo> SessionsFromWorktrees(const std::vector<git::Worktree>& worktrees,
                                               std::string_view repoName, std::string_view resolvedStore = {},
                                               bool withDetached = false);

// The repository's main folder as the worktree list tells it: the first entry, which git
// always gives for the main worktree. Nothing when the list is empty or starts with a
// bare repository.
std::optional<std::string_view> MainFolderFromWorktrees(const std::vector<git::Worktree>& worktrees);

}  // namespace session
