// Repository queries: the main folder, the current branch, changes and commit counts.
#include "git/repository.h"

#include <algorithm>
#include <climits>
#include <set>

#include "git/run.h"
#include "platform/env.h"
#include "platform/files.h"

namespace git {
namespace {

using platform::OutputMode;

errors::Result<std::string> showToplevel(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"rev-parse", "--show-toplevel"});
  if (!r.ok()) return RunError(r);
  return TrimSpace(r.output);
}

// A decimal integer from the start of the text (optional sign, then digits); 0 when
// the text does not start with one or the number does not fit.
int leadingInt(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || text[i] < '0' || text[i] > '9') return 0;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

// A path git printed, relative to the folder it ran in unless absolute.
std::string inFolder(const std::string& dir, const std::string& path) {
  if (platform::IsAbsPath(path) || dir.empty()) return path;
  return platform::JoinPath({dir, path});
}

}  // namespace

errors::Result<std::string> GetMainRepoPath(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"rev-parse", "--git-common-dir"});
  if (!r.ok()) return RunError(r);
  std::string gitDir = TrimSpace(r.output);
  if (gitDir == ".git") return showToplevel(dir);
  if (gitDir.size() >= 4 && gitDir.ends_with(".git")) return platform::DirName(gitDir);
  return showToplevel(dir);
}

errors::Result<std::string> ResolveMainRepoPath(const std::string& dir) {
  errors::Result<std::string> mainPath = GetMainRepoPath(dir);
  if (!mainPath.ok() || platform::IsAbsPath(*mainPath)) return mainPath;
  std::string resolved = platform::JoinPath({dir.empty() ? std::string_view(".") : std::string_view(dir), *mainPath});
  if (!platform::IsAbsPath(resolved)) {
    if (auto cwd = platform::CurrentDir()) resolved = platform::JoinPath({*cwd, resolved});
  }
  return resolved;
}

bool IsGitRepository(const std::string& dir) {
  if (platform::PathExists(platform::JoinPath({dir, ".git"}))) return true;
  return Run(dir, OutputMode::Silent, {"rev-parse", "--git-dir"}).ok();
}

errors::Result<std::string> GetCurrentBranch(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"branch", "--show-current"});
  if (!r.ok()) return RunError(r);
  return TrimSpace(r.output);
}

bool HasUncommittedChanges(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"status", "--porcelain"});
  return r.ok() && !TrimSpace(r.output).empty();
}

bool HasTrackedChanges(const std::string& dir) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Combined, {"status", "--porcelain", "--untracked-files=no", "--ignore-submodules"});
  return r.ok() && !TrimSpace(r.output).empty();
}

bool RebaseAutoStash(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Stdout, {"config", "--type=bool", "--get", "rebase.autoStash"});
  return r.ok() && TrimSpace(r.output) == "true";
}

errors::Result<int> GetCommitCountDifference(const std::string& worktreePath, const std::string& baseBranch) {
  // The base is a local branch, never an option, a tag or a file of the same name.
  const std::string base = "refs/heads/" + baseBranch;
  platform::ProcessResult ahead =
      Run(worktreePath, OutputMode::Combined, {"rev-list", "--count", "--end-of-options", base + "..HEAD", "--"});
  if (!ahead.ok()) return RunError(ahead);
  platform::ProcessResult behind =
      Run(worktreePath, OutputMode::Combined, {"rev-list", "--count", "--end-of-options", "HEAD.." + base, "--"});
  if (!behind.ok()) return RunError(behind);
  long long net = static_cast<long long>(leadingInt(TrimSpace(ahead.output))) - leadingInt(TrimSpace(behind.output));
  return static_cast<int>(std::clamp<long long>(net, INT_MIN, INT_MAX));
}

std::string_view OperationCommand(Operation op) {
  switch (op) {
    case Operation::Rebase: return "rebase";
    case Operation::Merge: return "merge";
    case Operation::CherryPick: return "cherry-pick";
    case Operation::Revert: return "revert";
    case Operation::Am: return "am";
    case Operation::None: break;
  }
  return "";
}

std::vector<std::string> ParseGitPaths(std::string_view output, const std::vector<std::string_view>& names) {
  std::vector<std::string> paths;
  size_t start = 0;
  for (std::string_view name : names) {
    std::string end = std::string(name) + "\n";
    size_t at = output.find(end, start);
    if (at == std::string_view::npos) return {};
    paths.emplace_back(output.substr(start, at + name.size() - start));
    start = at + end.size();
  }
  return paths;
}

errors::Result<Operation> GetOperationInProgress(const std::string& dir) {
  // git keeps a folder for a rebase (and for "am", which shares one with the older
  // rebase) and a file naming the commit being merged, picked or reverted; it says where.
  const std::vector<std::string_view> names = {"rebase-merge", "rebase-apply", "MERGE_HEAD", "CHERRY_PICK_HEAD",
                                               "REVERT_HEAD"};
  std::vector<std::string> args = {"rev-parse"};
  for (std::string_view name : names) {
    args.emplace_back("--git-path");
    args.emplace_back(name);
  }
  platform::ProcessResult r = Run(dir, OutputMode::Stdout, args);
  if (!r.ok()) return *r.error;
  std::vector<std::string> paths = ParseGitPaths(r.output, names);
  if (paths.size() != names.size()) return errors::Error("unexpected output of git rev-parse --git-path");
  auto exists = [&](size_t i) { return platform::PathExists(inFolder(dir, paths[i])); };
  if (exists(0)) return Operation::Rebase;
  if (exists(1)) {
    return platform::PathExists(inFolder(dir, paths[1]) + "/applying") ? Operation::Am : Operation::Rebase;
  }
  if (exists(2)) return Operation::Merge;
  if (exists(3)) return Operation::CherryPick;
  if (exists(4)) return Operation::Revert;
  return Operation::None;
}

errors::Result<bool> HasUnmergedEntries(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Stdout, {"ls-files", "--unmerged", "-z"});
  if (!r.ok()) return *r.error;
  return !r.output.empty();
}

std::vector<TreeChange> ParseNameStatus(std::string_view output) {
  std::vector<TreeChange> changes;
  size_t start = 0;
  while (start < output.size()) {
    size_t statusEnd = output.find('\0', start);
    if (statusEnd == std::string_view::npos) break;
    size_t pathEnd = output.find('\0', statusEnd + 1);
    if (pathEnd == std::string_view::npos) pathEnd = output.size();
    // A status may carry a score ("R100"); only its letter counts.
    if (statusEnd > start) {
      changes.push_back({output[start], std::string(output.substr(statusEnd + 1, pathEnd - statusEnd - 1))});
    }
    start = pathEnd + 1;
  }
  return changes;
}

errors::Result<std::vector<std::string>> UntrackedInTheWay(const std::string& dir, const std::string& revision) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Stdout,
          {"diff-tree", "-r", "-z", "--no-renames", "--name-status", "--end-of-options", "HEAD", revision, "--"});
  if (!r.ok()) return *r.error;
  std::vector<TreeChange> changes = ParseNameStatus(r.output);

  // Paths HEAD has and the revision does not are git's own to replace.
  std::set<std::string> leaving;
  for (const TreeChange& c : changes) {
    if (c.Status == 'D') leaving.insert(c.Path);
  }
  auto hasLeavingBelow = [&](const std::string& folder) {
    auto it = leaving.lower_bound(folder + "/");
    return it != leaving.end() && it->starts_with(folder + "/");
  };

  std::vector<std::string> inTheWay;
  std::set<std::string> seen;
  for (const TreeChange& c : changes) {
    if (c.Status != 'A') continue;
    // Something at the path itself: a file, a link, or a folder git does not track.
    std::string blocker;
    platform::EntryType at = platform::EntryAt(platform::JoinPath({dir, c.Path}));
    if (at == platform::EntryType::Other || (at == platform::EntryType::Folder && !hasLeavingBelow(c.Path))) {
      blocker = c.Path;
    } else {
      // A file or link where the revision needs a folder.
      for (size_t slash = c.Path.find('/'); slash != std::string::npos; slash = c.Path.find('/', slash + 1)) {
        std::string parent = c.Path.substr(0, slash);
        if (platform::EntryAt(platform::JoinPath({dir, parent})) == platform::EntryType::Other) {
          if (!leaving.contains(parent)) blocker = parent;
          break;
        }
      }
    }
    if (!blocker.empty() && seen.insert(blocker).second) inTheWay.push_back(blocker);
  }
  return inTheWay;
}

}  // namespace git
