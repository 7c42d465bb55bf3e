// The worktree list: adding, listing and removing worktrees, reading git's porcelain
// list, and the rule that tells sessions apart from other worktrees.
#include "git/worktree.h"

#include <fmt/core.h>

#include "git/run.h"

namespace git {
namespace {

using platform::OutputMode;

constexpr std::string_view kStoreMarker = ".tandrel";

std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> elements;
  size_t start = 0;
  for (;;) {
    size_t sep = path.find('/', start);
    if (sep == std::string_view::npos) {
      elements.push_back(path.substr(start));
      return elements;
    }
    elements.push_back(path.substr(start, sep - start));
    start = sep + 1;
  }
}

}  // namespace

errors::Status WorktreeManager::Create(const std::string& path, const std::string& branch) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"worktree", "add", "--end-of-options", path, branch});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to create worktree: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

errors::Result<std::vector<Worktree>> WorktreeManager::List() const {
  // NUL-separated, so a folder name may hold any character, a line break included.
  // Standard error apart: a warning there would land inside a record, and it says why
  // git failed.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Separate, {"worktree", "list", "--porcelain", "-z"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to list worktrees");
  return ParseWorktrees(r.output);
}

errors::Status WorktreeManager::Remove(const std::string& path) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"worktree", "remove", "--force", "--end-of-options", path});
  if (!r.ok()) return RunError(r);
  return {};
}

errors::Status WorktreeManager::RemoveClean(const std::string& path) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"worktree", "remove", "--end-of-options", path});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to remove worktree: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

std::vector<Worktree> ParseWorktrees(std::string_view output) {
  constexpr std::string_view kWorktree = "worktree ";
  constexpr std::string_view kBranch = "branch refs/heads/";
  constexpr std::string_view kHead = "HEAD ";

  std::vector<Worktree> worktrees;
  Worktree current;
  // Each field ends with a NUL and each record with one more (an empty field). Fields
  // are taken exactly as git wrote them: a folder name may begin or end with blanks.
  std::string_view rest = output;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

    if (field.empty()) {
      // Only a record with a folder ends here; a stray empty field keeps what was read.
      if (!current.Path.empty()) {
        worktrees.push_back(std::move(current));
        current = Worktree{};
      }
    } else if (field.starts_with(kWorktree)) {
      current.Path = field.substr(kWorktree.size());
    } else if (field.starts_with(kBranch) && field.size() > kBranch.size()) {
      current.Branch = field.substr(kBranch.size());
    } else if (field.starts_with(kHead)) {
      current.Commit = field.substr(kHead.size());
    }
    // Anything else (bare, detached, locked, prunable, a branch outside refs/heads/)
    // says nothing we use.
  }
  if (!current.Path.empty()) worktrees.push_back(std::move(current));
  return worktrees;
}

std::vector<SessionInfo> GetSessionsFromWorktrees(const std::vector<Worktree>& worktrees, const std::string& repoName) {
  std::vector<SessionInfo> sessions;

  // The main session: the first worktree with a branch that is not in any store.
  for (const Worktree& wt : worktrees) {
    if (wt.Path.find(kStoreMarker) == std::string::npos && !wt.Branch.empty()) {
      sessions.push_back({std::string(kMainSessionName), wt.Branch, wt.Path});
      break;
    }
  }

  for (const Worktree& wt : worktrees) {
    if (wt.Path.find(".tandrel/worktrees/") == std::string::npos &&
        wt.Path.find(".tandrel\\worktrees\\") == std::string::npos) {
      continue;
    }
    if (wt.Branch.empty()) continue;

    std::string normalized = wt.Path;
    for (char& c : normalized) {
      if (c == '\\') c = '/';
    }
    std::vector<std::string_view> elements = splitPath(normalized);

    // The store is ".tandrel/worktrees/<repo>"; a ".tandrel" elsewhere is passed over.
    size_t repoIndex = 0;
    for (size_t i = 0; i + 2 < elements.size(); ++i) {
      if (elements[i] == kStoreMarker && elements[i + 1] == "worktrees") {
        repoIndex = i + 2;
        break;
      }
    }
    if (repoIndex == 0 || elements[repoIndex] != repoName) continue;

    // The session's name is the last element, trailing separators ignored.
    std::string_view name;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      if (!it->empty()) {
        name = *it;
        break;
      }
    }
    sessions.push_back({std::string(name), wt.Branch, wt.Path});
  }
  return sessions;
}

}  // namespace git
