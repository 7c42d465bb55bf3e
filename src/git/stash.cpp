// Stashes: finding uncommitted work and saving it, untracked files included.
#include "git/stash.h"

#include <fmt/core.h>

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

errors::Result<bool> HasWorkToSave(const std::string& dir) {
  // Untracked files count even where status.showUntrackedFiles hides them. A submodule's
  // work is its own: no stash of `dir` takes it.
  platform::ProcessResult r =
      Run(dir, OutputMode::Combined,
          {kNoOptionalLocks, "status", "--porcelain", "--untracked-files=normal", "--ignore-submodules=all"});
  if (!r.ok()) return FailedRun("failed to check for uncommitted changes", r);
  return !text::TrimView(r.output).empty();
}

namespace {

// The newest stash entry's commit id; empty when the list is empty.
std::string newestStash(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Stdout, {"rev-parse", "--verify", "--quiet", "refs/stash"});
  return r.ok() ? text::Trim(r.output) : std::string();
}

}  // namespace

StashOutcome StashAll(const std::string& dir, const std::string& message) {
  std::string before = newestStash(dir);
  platform::ProcessResult r =
      Run(dir, OutputMode::Combined, {"stash", "push", "--include-untracked", "--message", message});
  std::string after = newestStash(dir);
  StashOutcome outcome;
  // A new entry holds the work git took, also when git then fails or leaves work behind.
  if (after != before) outcome.value = after;
  if (!r.ok()) {
    outcome.error = FailedRun("failed to save uncommitted changes", r);
    return outcome;
  }
  // git also succeeds when it saved nothing, and says so only in the user's language: a
  // worktree left clean is the sure sign that the work is in the stash now.
  errors::Result<bool> left = HasWorkToSave(dir);
  if (!left.ok()) {
    outcome.error = left.error();
  } else if (*left) {
    outcome.error = errors::Error("failed to save uncommitted changes: the stash left changes behind");
  } else if (after.empty()) {
    outcome.error = errors::Error("failed to save uncommitted changes: no stash entry was made");
  } else {
    // git adds no entry equal to the newest one, so the work may be in that one.
    outcome.value = after;
  }
  return outcome;
}

errors::Result<std::vector<std::string>> ChangedPaths(const std::string& dir) {
  platform::ProcessResult r = Run(
      dir, OutputMode::Separate,
      {kNoOptionalLocks, "status", "--porcelain", "-z", "--untracked-files=normal", "--ignore-submodules=all",
       "--no-renames"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to check for uncommitted changes");
  std::vector<std::string> paths;
  std::string_view rest = r.output;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // "XY path"
    if (entry.size() > 3) paths.emplace_back(entry.substr(3));
  }
  return paths;
}

namespace {

// The entry's position in the stash list ("stash@{<n>}"), which other stashes may move.
errors::Result<std::string> stashPosition(const std::string& dir, const std::string& commit) {
  platform::ProcessResult list = Run(dir, OutputMode::Separate, {"stash", "list", "--format=%H"});
  if (!list.ok()) return errors::Wrap(RunError(list), "failed to list stashes");
  size_t index = 0;
  for (std::string_view rest = list.output; !rest.empty(); ++index) {
    size_t end = rest.find('\n');
    if (text::TrimView(rest.substr(0, end)) == commit) return fmt::format("stash@{{{}}}", index);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return errors::Error(fmt::format("stash {} is no longer in the stash list", commit));
}

}  // namespace

errors::Status PopStash(const std::string& dir, const std::string& commit) {
  // pop takes a position in the list, which other stashes may have moved since.
  TRY_ASSIGN(std::string position, stashPosition(dir, commit));
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"stash", "pop", "--index", position});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to put the stash back");
  return {};
}

errors::Status DropStash(const std::string& dir, const std::string& commit) {
  TRY_ASSIGN(std::string position, stashPosition(dir, commit));
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"stash", "drop", "--quiet", position});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to drop the stash");
  return {};
}

}  // namespace git
