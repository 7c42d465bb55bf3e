// Where a worktree keeps its own git state, read from disk without running git.
#include "git/own_git_dir.h"

#include "platform/env.h"
#include "platform/files.h"

namespace git {

namespace {

// git reads no more of a .git file than this either.
constexpr size_t kMaxGitFileBytes = 4096;

// Whether `dir` looks like a git folder as git takes one: its HEAD, and its objects
// (a linked worktree's folder names the common folder that holds them instead).
bool isGitFolder(const std::string& dir) {
  if (!platform::PathExists(platform::JoinPath({dir, "HEAD"}))) return false;
  return platform::PathExists(platform::JoinPath({dir, "commondir"})) ||
         platform::PathExists(platform::JoinPath({dir, "objects"}));
}

}  // namespace

const std::vector<std::string_view>& OperationStateNames() {
  // git keeps a folder for a rebase (and for "am", which shares one with the older
  // rebase) and a file naming the commit being merged, picked or reverted.
  static const std::vector<std::string_view> names = {"rebase-merge", "rebase-apply", "MERGE_HEAD",
                                                      "CHERRY_PICK_HEAD", "REVERT_HEAD"};
  return names;
}

Operation OperationFromStatePaths(const std::vector<std::string>& paths) {
  auto exists = [&](size_t i) { return platform::PathExists(paths[i]); };
  if (exists(0)) return Operation::Rebase;
  if (exists(1)) return platform::PathExists(paths[1] + "/applying") ? Operation::Am : Operation::Rebase;
  if (exists(2)) return Operation::Merge;
  if (exists(3)) return Operation::CherryPick;
  if (exists(4)) return Operation::Revert;
  return Operation::None;
}

std::string ReadOwnGitDir(const std::string& worktree) {
  if (platform::HasEnv("GIT_DIR") || platform::HasEnv("GIT_COMMON_DIR")) return "";
  const std::string dotGit = platform::JoinPath({worktree, ".git"});
  std::string gitDir;
  if (platform::EntryAt(dotGit) == platform::EntryType::Folder) {
    gitDir = dotGit;
  } else if (platform::IsRegularFile(dotGit)) {
    errors::Result<std::string> content = platform::ReadWholeFile(dotGit, kMaxGitFileBytes);
    constexpr std::string_view kPrefix = "gitdir: ";
    if (!content.ok() || !content->starts_with(kPrefix)) return "";
    // As git does: only the line's end goes, a blank at the end belongs to the path.
    std::string named = content->substr(kPrefix.size());
    while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) named.pop_back();
    if (named.empty()) return "";
    gitDir = platform::IsAbsPath(named) ? named : platform::JoinPath({worktree, named});
  }
  if (gitDir.empty() || !isGitFolder(gitDir)) return "";
  return gitDir;
}

Operation OperationInGitDir(const std::string& gitDir) {
  std::vector<std::string> paths;
  for (std::string_view name : OperationStateNames()) paths.push_back(platform::JoinPath({gitDir, name}));
  return OperationFromStatePaths(paths);
}

}  // namespace git
