// The worktree store and the rule that finds this repository's sessions in git's
// worktree list.
#include "session/store.h"

#include "config/config.h"
#include "git/types.h"
#include "platform/env.h"

namespace session {
namespace {

constexpr std::string_view kStoreFolderName = "worktrees";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The last element of a path, trailing separators ignored; empty when there is none.
std::string_view lastElement(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && isSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.substr(start, end - start);
}

// Whether `path` lies in the store folder of `repoName`: its elements (split at "/" and
// "\" alike) hold ".tandrel", "worktrees" and the repository's name in a row. Only the
// first ".tandrel", "worktrees" pair that has an element after it counts, so a store
// elsewhere in the path is passed over. Read in place, without copying the path.
bool inRepositoryStore(std::string_view path, std::string_view repoName) {
  std::string_view beforeLast;
  std::string_view last;
  size_t index = 0;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string_view element = path.substr(start, end - start);
    if (index >= 2 && beforeLast == config::kFolderName && last == kStoreFolderName) return element == repoName;
    beforeLast = last;
    last = element;
    ++index;
    if (end == path.size()) return false;
    start = end + 1;
  }
}

}  // namespace

std::string StoreFolderIn(std::string_view programFolder) {
  return platform::JoinPath({programFolder, kStoreFolderName});
}

errors::Result<std::string> SessionFolder(std::string_view repoName, std::string_view slug) {
  errors::Result<std::string> home = platform::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "failed to get home directory");
  return platform::JoinPath({*home, config::kFolderName, kStoreFolderName, repoName, slug});
}

errors::Result<std::string> TrashFolder(std::string_view repoName) {
  errors::Result<std::string> home = platform::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "failed to get home directory");
  return platform::JoinPath({*home, config::kFolderName, "trash", repoName});
}

std::string ShownSessionFolder(std::string_view repoName, std::string_view slug) {
  std::string shown = "~/";
  shown += config::kFolderName;
  shown += '/';
  shown += kStoreFolderName;
  shown += '/';
  shown += repoName;
  shown += '/';
  shown += slug;
  return shown;
}

std::vector<SessionInfo> SessionsFromWorktrees(const std::vector<git::Worktree>& worktrees,
                                               std::string_view repoName) {
  std::vector<SessionInfo> sessions;
  sessions.reserve(worktrees.size());

  // The main session: the first worktree with a branch that is not in any store.
  for (const git::Worktree& wt : worktrees) {
    if (wt.Path.find(config::kFolderName) == std::string_view::npos && !wt.Branch.empty()) {
      sessions.push_back({std::string(kMainSessionName), std::string(wt.Branch), std::string(wt.Path)});
      break;
    }
  }

  for (const git::Worktree& wt : worktrees) {
    if (wt.Branch.empty()) continue;
    // Written with one kind of separator throughout, as git writes the paths it keeps.
    if (wt.Path.find(".tandrel/worktrees/") == std::string_view::npos &&
        wt.Path.find(".tandrel\\worktrees\\") == std::string_view::npos) {
      continue;
    }
    if (!inRepositoryStore(wt.Path, repoName)) continue;
    // The session's name is the last element, trailing separators ignored.
    sessions.push_back({std::string(lastElement(wt.Path)), std::string(wt.Branch), std::string(wt.Path)});
  }
  return sessions;
}

std::optional<std::string_view> MainFolderFromWorktrees(const std::vector<git::Worktree>& worktrees) {
  if (worktrees.empty() || worktrees.front().Bare) return std::nullopt;
  return worktrees.front().Path;
}

}  // namespace session
