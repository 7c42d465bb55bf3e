// Repository queries: the main folder, the current branch, changes and commit counts.
#include "git/repository.h"

#include <algorithm>
#include <climits>

#include "git/run.h"
#include "platform/env.h"

namespace git {
namespace {

using platform::OutputMode;

errors::Result<std::string> showToplevel(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"rev-parse", "--show-toplevel"});
  if (!r.ok()) return *r.error;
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

}  // namespace

errors::Result<std::string> GetMainRepoPath(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"rev-parse", "--git-common-dir"});
  if (!r.ok()) return *r.error;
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
  if (!r.ok()) return *r.error;
  return TrimSpace(r.output);
}

bool HasUncommittedChanges(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"status", "--porcelain"});
  return r.ok() && !TrimSpace(r.output).empty();
}

errors::Result<int> GetCommitCountDifference(const std::string& worktreePath, const std::string& baseBranch) {
  platform::ProcessResult ahead = Run(worktreePath, OutputMode::Combined, {"rev-list", "--count", baseBranch + "..HEAD"});
  if (!ahead.ok()) return *ahead.error;
  platform::ProcessResult behind =
      Run(worktreePath, OutputMode::Combined, {"rev-list", "--count", "HEAD.." + baseBranch});
  if (!behind.ok()) return *behind.error;
  long long net = static_cast<long long>(leadingInt(TrimSpace(ahead.output))) - leadingInt(TrimSpace(behind.output));
  return static_cast<int>(std::clamp<long long>(net, INT_MIN, INT_MAX));
}

}  // namespace git
