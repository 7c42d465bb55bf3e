// Repository queries: the main folder, the current branch, changes and commit counts.
#include "git/repository.h"

#include <algorithm>
#include <climits>
#include <set>

#include "git/footprint.h"
#include "git/own_git_dir.h"
#include "git/run.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "text/text.h"

namespace git {
namespace {

using platform::OutputMode;

// A path git printed on a line of its own, exactly: only the line break goes, as a
// folder's name may begin or end with blanks.
std::string pathLine(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

errors::Result<std::string> showToplevel(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"rev-parse", "--show-toplevel"});
  if (!r.ok()) return RunError(r);
  return pathLine(r.output);
}

// Whether git's common folder is a ".git" folder below the main folder (or "proj.git"
// of a bare repository), whose parent is then the main folder.
bool namesMainFolder(const std::string& gitDir) {
  return gitDir != ".git" && gitDir.size() >= 4 && gitDir.ends_with(".git");
}

// A path git printed, relative to the folder it ran in unless absolute.
std::string inFolder(const std::string& dir, const std::string& path) {
  if (platform::IsAbsPath(path) || dir.empty()) return path;
  return platform::JoinPath({dir, path});
}

}  // namespace

errors::Result<std::string> GetMainRepoPath(const std::string& dir) {
  // Both facts in one run; the toplevel counts only when the common folder does not
  // name the main folder itself.
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"rev-parse", "--git-common-dir", "--show-toplevel"});
  std::vector<std::string_view> answer = text::Lines(r.output);
  if (r.ok() && answer.size() == 2) {
    std::string gitDir = pathLine(answer[0]);
    return namesMainFolder(gitDir) ? platform::DirName(gitDir) : pathLine(answer[1]);
  }
  if (!r.ok()) {
    // No worktree (a bare repository, its .git folder): the common folder may still say.
    if (answer.size() == 1) {
      std::string gitDir = pathLine(answer[0]);
      if (namesMainFolder(gitDir)) return platform::DirName(gitDir);
    }
    return RunError(r);
  }
  // A line break inside a folder's name: each fact alone.
  platform::ProcessResult common = Run(dir, OutputMode::Separate, {"rev-parse", "--git-common-dir"});
  if (!common.ok()) return RunError(common);
  std::string gitDir = pathLine(common.output);
  if (namesMainFolder(gitDir)) return platform::DirName(gitDir);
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

errors::Result<std::string> GetCommonDir(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"rev-parse", "--git-common-dir"});
  if (!r.ok()) return RunError(r);
  // Only the line break git ends its answer with: a folder's name may end in a blank.
  std::string gitDir = r.output;
  if (gitDir.ends_with('\n')) gitDir.pop_back();
  if (gitDir.empty()) return errors::Error("git named no common folder in " + dir);
  return inFolder(dir, gitDir);
}

RepositoryAccess CheckRepositoryAccess(const std::string& dir) {
  RepositoryAccess access;
  // A git that cannot be started has not answered, so its own failure is what the user
  // is shown.
  if (platform::LookPath("git").empty()) return access;
  // The one run that lets git into any folder asks only where the repository is: that
  // reads none of the repository's settings that would run a program.
  if (!Run(dir, OutputMode::Silent, {"-c", "safe.directory=*", "rev-parse", "--git-dir"}).ok()) {
    if (!platform::PathExists(platform::JoinPath({dir, ".git"}))) access.State = RepositoryAccess::Outside;
    return access;
  }
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"rev-parse", "--git-dir"});
  if (r.ok()) return access;
  // Only safe.directory set the two runs apart.
  access.State = RepositoryAccess::Refused;
  access.Reason = text::Trim(r.errorOutput);
  return access;
}

bool IsGitRepository(const std::string& dir) {
  if (platform::PathExists(platform::JoinPath({dir, ".git"}))) return true;
  return Run(dir, OutputMode::Silent, {"rev-parse", "--git-dir"}).ok();
}

errors::Result<std::string> GetCurrentBranch(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"branch", "--show-current"});
  if (!r.ok()) return RunError(r);
  return text::Trim(r.output);
}

bool HasUncommittedChanges(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {kNoOptionalLocks, "status", "--porcelain"});
  return r.ok() && !text::TrimView(r.output).empty();
}

TrackedStatus ParseTrackedStatus(std::string_view output, bool& detachedOrNamedSo) {
  constexpr std::string_view kHead = "# branch.head ";
  constexpr std::string_view kOid = "# branch.oid ";
  TrackedStatus status;
  detachedOrNamedSo = false;
  // Header fields ("# ...") come first; any other field is a changed entry.
  while (!output.empty()) {
    size_t end = output.find('\0');
    std::string_view field = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (field.starts_with(kHead)) {
      std::string_view head = field.substr(kHead.size());
      if (head == "(detached)") {
        detachedOrNamedSo = true;
      } else {
        status.Branch = head;
      }
    } else if (field.starts_with(kOid)) {
      std::string_view oid = field.substr(kOid.size());
      if (oid != "(initial)") status.Commit = oid;
    } else if (!field.empty() && !field.starts_with("# ")) {
      status.HasTrackedChanges = true;
      break;
    }
  }
  return status;
}

errors::Result<TrackedStatus> GetTrackedStatus(const std::string& dir) {
  platform::ProcessResult r = Run(
      dir, OutputMode::Separate,
      {kNoOptionalLocks, "status", "--porcelain=v2", "-z", "--branch", "--untracked-files=no", "--ignore-submodules"});
  if (!r.ok()) return RunError(r);
  bool detachedOrNamedSo = false;
  TrackedStatus status = ParseTrackedStatus(r.output, detachedOrNamedSo);
  if (detachedOrNamedSo) {
    // Rare enough to ask again: a branch may be called "(detached)".
    TRY_ASSIGN(status.Branch, GetCurrentBranch(dir));
  }
  return status;
}

errors::Result<CommitCounts> GetCommitCounts(const std::string& worktreePath, const std::string& baseBranch) {
  // The base is a local branch, never an option, a tag or a file of the same name.
  return GetCommitCountsAgainst(worktreePath, "refs/heads/" + baseBranch);
}

errors::Result<CommitCounts> GetCommitCountsAgainst(const std::string& worktreePath, const std::string& baseRef) {
  // git prints the commits only the base has, a tab, and those only HEAD has.
  const std::string range = baseRef + "...HEAD";
  platform::ProcessResult r =
      Run(worktreePath, OutputMode::Separate, {"rev-list", "--left-right", "--count", "--end-of-options", range, "--"});
  if (!r.ok()) return RunError(r);
  std::string_view counts = text::TrimView(r.output);
  size_t tab = counts.find('\t');
  auto clamped = [](long long n) { return static_cast<int>(std::clamp<long long>(n, 0, INT_MAX)); };
  CommitCounts result;
  result.Behind = clamped(text::ParseLeadingInt(counts).value_or(0));
  result.Own = tab == std::string_view::npos ? 0 : clamped(text::ParseLeadingInt(counts.substr(tab + 1)).value_or(0));
  return result;
}

errors::Result<int> GetCommitCountDifference(const std::string& worktreePath, const std::string& baseBranch) {
  TRY_ASSIGN(CommitCounts counts, GetCommitCounts(worktreePath, baseBranch));
  return counts.Own - counts.Behind;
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
  // git says where the worktree keeps the state of each command that waits.
  const std::vector<std::string_view>& names = OperationStateNames();
  std::vector<std::string> args = {"rev-parse"};
  for (std::string_view name : names) {
    args.emplace_back("--git-path");
    args.emplace_back(name);
  }
  // Standard error apart: it says why git failed (a worktree whose repository moved).
  platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
  if (!r.ok()) return RunError(r);
  std::vector<std::string> paths = ParseGitPaths(r.output, names);
  if (paths.size() != names.size()) return errors::Error("unexpected output of git rev-parse --git-path");
  for (std::string& path : paths) path = inFolder(dir, path);
  return OperationFromStatePaths(paths);
}

errors::Result<bool> HasUnmergedEntries(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"ls-files", "--unmerged", "-z"});
  if (!r.ok()) return RunError(r);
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
  TRY_ASSIGN(RebaseFootprint footprint, GetRebaseFootprint(dir, revision, true));
  return FootprintInTheWay(dir, footprint);
}

}  // namespace git
