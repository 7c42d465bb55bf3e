// The worktree list: adding, listing and removing worktrees, and reading git's
// porcelain list.
#include "git/worktree.h"

#include "git/run.h"
#include "platform/env.h"
#include "platform/files.h"

namespace git {

using platform::OutputMode;

namespace {

// Whether git lists a worktree on `branch` at `path` (git records the folder with its
// links resolved).
bool isListed(const WorktreeManager& worktrees, const std::string& path, const std::string& branch) {
  errors::Result<std::string> real = platform::RealPath(path);
  if (!real.ok()) return false;
  errors::Result<WorktreeList> listed = worktrees.List();
  if (!listed.ok()) return false;
  for (const Worktree& wt : listed->Entries()) {
    if (wt.Branch == branch && platform::SamePath(wt.Path, *real)) return true;
  }
  return false;
}

}  // namespace

errors::Status WorktreeManager::Create(const std::string& path, const std::string& branch,
                                       std::optional<HookFailure>* hookFailure) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"worktree", "add", "--end-of-options", path, branch});
  // git takes back a worktree it could not finish; one that is still there failed only
  // in the hook that runs after it.
  if (!r.ok() && hookFailure != nullptr && isListed(*this, path, branch)) {
    *hookFailure = HookFailure{r.error->Message(), r.output};
    return {};
  }
  if (!r.ok()) return FailedRun("failed to create worktree", r);
  return {};
}

errors::Status WorktreeManager::CreateTracking(const std::string& path, const std::string& branch,
                                               const std::string& startRef,
                                               std::optional<HookFailure>* hookFailure) const {
  // The branch's name is the value of -b, which a valid branch name never begins with a
  // dash; the folder and the start are after the options' end.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined,
                                  {"worktree", "add", "--track", "-b", branch, "--end-of-options", path, startRef});
  if (!r.ok() && hookFailure != nullptr && isListed(*this, path, branch)) {
    *hookFailure = HookFailure{r.error->Message(), r.output};
    return {};
  }
  if (!r.ok()) return FailedRun("failed to create worktree", r);
  return {};
}

errors::Result<WorktreeList> WorktreeManager::List() const {
  // NUL-separated, so a folder name may hold any character, a line break included.
  // Standard error apart: a warning there would land inside a record, and it says why
  // git failed.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Separate, {"worktree", "list", "--porcelain", "-z"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to list worktrees");
  return WorktreeList(std::move(r.output));
}

errors::Status WorktreeManager::Remove(const std::string& path) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"worktree", "remove", "--force", "--end-of-options", path});
  if (!r.ok()) return RunError(r);
  return {};
}

errors::Status WorktreeManager::Unlock(const std::string& path) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"worktree", "unlock", "--end-of-options", path});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to unlock worktree");
  return {};
}

errors::Status WorktreeManager::RemoveClean(const std::string& path) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"worktree", "remove", "--end-of-options", path});
  if (!r.ok()) return FailedRun("failed to remove worktree", r);
  return {};
}

namespace {

// One path that rev-parse prints for `option`. One question per run: a folder name may
// hold a line break, and only the one that ends git's line is taken off.
errors::Result<std::string> gitPath(const std::string& dir, const std::string& option) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"rev-parse", "--path-format=absolute", option});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to find the git folder of " + dir);
  std::string path = std::move(r.output);
  if (path.ends_with('\n')) path.pop_back();
  return path;
}

}  // namespace

errors::Result<std::string> GetCommonGitDir(const std::string& dir) { return gitPath(dir, "--git-common-dir"); }

errors::Result<std::string> GetOwnGitDir(const std::string& dir) { return gitPath(dir, "--git-dir"); }

std::vector<Worktree> ParseWorktrees(std::string_view output) {
  constexpr std::string_view kWorktree = "worktree ";
  constexpr std::string_view kBranch = "branch refs/heads/";
  constexpr std::string_view kHead = "HEAD ";
  constexpr std::string_view kLocked = "locked ";

  std::vector<Worktree> worktrees;
  // A record takes a hundred bytes or more; one guess saves growing the list step by step.
  worktrees.reserve(output.size() / 100 + 1);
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
    } else if (field == "bare") {
      current.Bare = true;
    } else if (field == "locked" || field.starts_with(kLocked)) {
      current.Locked = true;
      if (field.size() > kLocked.size()) current.LockReason = field.substr(kLocked.size());
    }
    // Anything else (detached, prunable, a branch outside refs/heads/) says nothing we use.
  }
  if (!current.Path.empty()) worktrees.push_back(std::move(current));
  return worktrees;
}

WorktreeList::WorktreeList(std::string output)
    : text_(std::make_unique<const std::string>(std::move(output))), entries_(ParseWorktrees(*text_)) {}

}  // namespace git
