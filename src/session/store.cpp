// The worktree store and the rule that finds this repository's sessions in git's
// worktree list.
#include "session/store.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>

#include "config/config.h"
#include "git/types.h"
#include "platform/env.h"
#include "platform/files.h"

namespace session {
namespace {

constexpr std::string_view kStoreFolderName = "worktrees";
constexpr std::string_view kGitEnding = ".git";
constexpr size_t kSuffixDigits = 8;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The last element of a path, trailing separators ignored; empty when there is none.
std::string_view lastElement(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && isSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.substr(start, end - start);
}

// All but the last element, trailing separators ignored; empty when there is none.
std::string_view parentOf(std::string_view path) {
  std::string_view last = lastElement(path);
  size_t end = static_cast<size_t>(last.data() - path.data());
  while (end > 0 && isSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

bool isSuffix(std::string_view text) {
  if (text.size() != kSuffixDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Whether `folder`, one element, is a store folder of a repository of one of `names`:
// the name itself, or the name, "-" and the eight digits of a suffix.
bool isRepositoryFolder(std::string_view folder, const std::vector<std::string_view>& names) {
  for (std::string_view name : names) {
    if (folder == name) return true;
    if (folder.size() == name.size() + 1 + kSuffixDigits && folder.starts_with(name) && folder[name.size()] == '-' &&
        isSuffix(folder.substr(name.size() + 1))) {
      return true;
    }
  }
  return false;
}

// Whether `path` lies in a store folder of the repository written as text: its elements
// (split at "/" and "\" alike) hold ".tandrel", "worktrees" and one of the repository's
// folders in a row. Only the first ".tandrel", "worktrees" pair that has an element after
// it counts, so a store elsewhere in the path is passed over. Read in place, without
// copying the path.
bool inRepositoryStore(std::string_view path, const std::vector<std::string_view>& names) {
  std::string_view beforeLast;
  std::string_view last;
  size_t index = 0;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string_view element = path.substr(start, end - start);
    if (index >= 2 && beforeLast == config::kFolderName && last == kStoreFolderName) {
      return isRepositoryFolder(element, names);
    }
    beforeLast = last;
    last = element;
    ++index;
    if (end == path.size()) return false;
    start = end + 1;
  }
}

// Whether `path` lies in a store folder of the repository below `store`, the store with
// its links resolved, as git records the folders it adds there.
bool inResolvedStore(std::string_view path, std::string_view store, const std::vector<std::string_view>& names) {
  if (store.empty() || !platform::PathIsWithin(path, store)) return false;
  std::string cleanPath = platform::CleanPath(path);
  std::string cleanStore = platform::CleanPath(store);
  std::string_view rest = std::string_view(cleanPath).substr(std::min(cleanStore.size(), cleanPath.size()));
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && !isSeparator(rest[end])) ++end;
  return end > 0 && isRepositoryFolder(rest.substr(0, end), names);
}

// Whether the folder holds a worktree that is none of `worktrees`: an entry with a .git
// of its own, which git does not list for this repository. Entries without one are
// leftovers, no one's session.
bool holdsOtherWorktree(const std::string& folder, const std::vector<git::Worktree>& worktrees) {
  errors::Result<std::vector<std::string>> names = platform::FolderEntries(folder);
  if (!names.ok()) return false;
  for (const std::string& name : *names) {
    std::string entry = platform::JoinPath({folder, name});
    if (!platform::PathExists(platform::JoinPath({entry, ".git"}))) continue;
    // git records a worktree's folder with its links resolved.
    errors::Result<std::string> real = platform::RealPath(entry);
    if (!real.ok()) return true;
    bool own = std::any_of(worktrees.begin(), worktrees.end(),
                           [&](const git::Worktree& wt) { return platform::SamePath(wt.Path, *real); });
    if (!own) return true;
  }
  return false;
}

}  // namespace

std::string StoreFolderIn(std::string_view programFolder) {
  return platform::JoinPath({programFolder, kStoreFolderName});
}

errors::Result<std::string> StoreFolder() {
  errors::Result<std::string> home = platform::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "failed to get home directory");
  return platform::JoinPath({*home, config::kFolderName, kStoreFolderName});
}

errors::Result<std::string> TrashFolder(std::string_view repoName) {
  errors::Result<std::string> home = platform::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "failed to get home directory");
  return platform::JoinPath({*home, config::kFolderName, "trash", repoName});
}

errors::Result<std::string> SessionFolder(std::string_view repoFolder, std::string_view slug) {
  TRY_ASSIGN(std::string store, StoreFolder());
  return platform::JoinPath({store, repoFolder, slug});
}

std::string ShownSessionFolder(std::string_view repoFolder, std::string_view slug) {
  std::string shown = "~/";
  shown += config::kFolderName;
  shown += '/';
  shown += kStoreFolderName;
  shown += '/';
  shown += repoFolder;
  shown += '/';
  shown += slug;
  return shown;
}

std::string ShownSessionPath(std::string_view sessionFolder) {
  return ShownSessionFolder(lastElement(parentOf(sessionFolder)), lastElement(sessionFolder));
}

std::string RepositoryName(std::string_view mainFolder, bool bare) {
  std::string_view name = lastElement(mainFolder);
  if (bare && name.starts_with('.')) {
    if (std::string_view parent = lastElement(parentOf(mainFolder)); !parent.empty()) return std::string(parent);
  }
  if (name.size() > kGitEnding.size() && name.ends_with(kGitEnding)) name.remove_suffix(kGitEnding.size());
  return std::string(name);
}

std::string RepositorySuffix(std::string_view mainFolder) {
  // FNV-1a: a few lines, the same on every platform and every run.
  uint32_t hash = 2166136261u;
  for (char c : mainFolder) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return fmt::format("{:08x}", hash);
}

std::string ChooseRepositoryFolder(std::string_view store, std::string_view repoName, std::string_view mainFolder,
                                   const std::vector<git::Worktree>& worktrees) {
  std::string suffixed = std::string(repoName) + "-" + RepositorySuffix(mainFolder);
  if (!platform::IsNotExist(platform::JoinPath({store, suffixed}))) return suffixed;
  if (holdsOtherWorktree(platform::JoinPath({store, repoName}), worktrees)) return suffixed;
  return std::string(repoName);
}

std::vector<SessionInfo> SessionsFromWorktrees(const std::vector<git::Worktree>& worktrees,
                                               std::string_view repoName, std::string_view resolvedStore,
                                               bool withDetached) {
  std::vector<SessionInfo> sessions;
  if (worktrees.empty()) return sessions;
  sessions.reserve(worktrees.size());

  // git names the main worktree (or the bare repository) first, wherever it lies.
  const git::Worktree& main = worktrees.front();
  if (!main.Bare && (!main.Branch.empty() || withDetached)) {
    sessions.push_back({std::string(kMainSessionName), std::string(main.Branch), std::string(main.Path)});
  }

  std::vector<std::string_view> names = {repoName};
  if (std::string_view legacy = lastElement(main.Path); !main.Bare && legacy != repoName) names.push_back(legacy);
  for (size_t i = 1; i < worktrees.size(); ++i) {
    const git::Worktree& wt = worktrees[i];
    if (wt.Branch.empty() && !withDetached) continue;
    if (!inRepositoryStore(wt.Path, names) && !inResolvedStore(wt.Path, resolvedStore, names)) continue;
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
