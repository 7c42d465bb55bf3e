// What keeps a session from being removed, and saving or putting back its work.
#include "session/removal.h"

#include <fmt/core.h>

#include "git/stash.h"
#include "git/submodule.h"
#include "git/worktree.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folder_users.h"
#include "utils/shell.h"

namespace session {
namespace {

// The reason `git worktree add` gives its lock while it checks out the new worktree.
constexpr std::string_view kCreationLockReason = "initializing";

// Programs in `folders`, but not the ones that run us and only stand there: the shell
// the user typed the command in is moved out of a removed session by the shell
// integration, and the other commands of a pipeline started where we did.
std::vector<RunningProcess> programsIn(const std::vector<std::string>& folders) {
  std::vector<RunningProcess> running;
  for (const platform::FolderUser& user : platform::FolderUsers(folders)) {
    if (user.RunsUs && user.WorkingFolderOnly) continue;
    running.push_back({user.Program, user.Pid});
  }
  return running;
}

std::string listed(const std::vector<std::string>& items, bool more) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  if (more) text += " and more";
  return text;
}

// Why the first submodule with work keeps the session, and how to save that work.
errors::Error submoduleRefusal(const std::vector<git::SubmoduleWork>& found) {
  const git::SubmoduleWork& first = found.front();
  std::string others = found.size() > 1 ? fmt::format(" (and {} more submodules)", found.size() - 1) : "";
  std::string folder = utils::ShellWord(first.Folder);
  if (!first.Commits.empty()) {
    std::string push = first.CommitsOnHeadOnly
                           ? fmt::format("git -C {} push {} HEAD:refs/heads/<branch>", folder, first.Remote)
                           : fmt::format("git -C {} push {} --all", folder, first.Remote);
    return errors::Error(fmt::format(
        "submodule {} has commits on none of its remote branches: {}{}; they would go with the session, push them "
        "first: {}",
        first.Path, listed(first.Commits, first.MoreCommits), others, push));
  }
  return errors::Error(fmt::format(
      "submodule {} has uncommitted changes{}, which no stash of the session saves; commit and push them first "
      "(in {})",
      first.Path, others, first.Folder));
}

// The programs working in the worktree at `path` or in its own git folder, where git's
// checkout holds the index lock while it runs.
std::vector<RunningProcess> programsInWorktree(const std::string& path) {
  std::vector<std::string> folders = {path};
  if (errors::Result<std::string> own = git::GetOwnGitDir(path); own.ok()) folders.push_back(*own);
  return programsIn(folders);
}

}  // namespace

bool IsAbandonedCreation(const std::string& path, const WorktreeLock& lock) {
  return lock.Locked && lock.Reason == kCreationLockReason && programsInWorktree(path).empty();
}

RemovalCheck CheckRemovable(const std::string& path, const std::string& mainPath, const WorktreeLock& lock) {
  RemovalCheck check;
  // A folder that another repository's worktree took over: its stash would go to that
  // repository, and git would refuse the removal after it.
  errors::Result<std::string> own = git::GetCommonGitDir(path);
  errors::Result<std::string> main = git::GetCommonGitDir(mainPath);
  if (!own.ok() || !main.ok()) {
    check.Refusal = own.ok() ? main.error() : own.error();
    return check;
  }
  errors::Result<std::string> ownReal = platform::RealPath(*own);
  errors::Result<std::string> mainReal = platform::RealPath(*main);
  if (!ownReal.ok() || !mainReal.ok() || !platform::SamePath(*ownReal, *mainReal)) {
    check.Refusal = errors::Error(fmt::format("{} belongs to another repository ({}); it stays", path, *own));
    return check;
  }

  if (lock.Locked && lock.Reason == kCreationLockReason) {
    check.Running = programsInWorktree(path);
    if (check.Running.empty()) {
      check.UnfinishedCreation = true;
    } else {
      check.Refusal = errors::Error(path + " is still being created; it stays");
    }
    return check;
  }
  if (lock.Locked) {
    std::string reason = lock.Reason.empty() ? "" : fmt::format(" ({})", lock.Reason);
    check.Refusal = errors::Error(fmt::format("{} is locked{}; unlock it first with: git worktree unlock {}", path,
                                              reason, utils::ShellWord(path)));
    return check;
  }

  check.Running = programsIn({path});
  if (!check.Running.empty()) {
    check.Refusal = errors::Error("programs are running in " + path);
    return check;
  }

  errors::Result<git::IndexEntries> index = git::ReadIndexEntries(path);
  if (!index.ok()) {
    check.Refusal = index.error();
    return check;
  }
  errors::Result<std::vector<git::SubmoduleWork>> submodules = git::SubmodulesWithWork(path, index->Submodules);
  if (!submodules.ok()) {
    check.Refusal = submodules.error();
    return check;
  }
  if (!submodules->empty()) {
    check.Refusal = submoduleRefusal(*submodules);
    return check;
  }
  // A skip-worktree file that is not on disk is one a sparse checkout leaves out: no edit.
  for (git::MarkedFile& file : index->Marked) {
    if (platform::EntryAt(platform::JoinPath({path, file.Path})) != platform::EntryType::None) {
      check.Hidden.push_back(std::move(file));
    }
  }
  return check;
}

bool SaveWork(const std::string& path, const std::vector<git::MarkedFile>& hidden, SessionRemoval& removal) {
  // Without their marks, git's status and stash see the edits of the hidden files.
  if (errors::Status unmarked = git::SetMarks(path, hidden, false); !unmarked.ok()) {
    removal.Failure = unmarked.error();
    return false;
  }
  auto keep = [&](errors::Error why) {
    removal.Failure = std::move(why);
    // What the stash left is still on disk: the marks go back on.
    (void)git::SetMarks(path, hidden, true);
    return false;
  };
  errors::Result<bool> dirty = git::HasWorkToSave(path);
  if (!dirty.ok()) return keep(dirty.error());
  if (!*dirty) return true;
  git::StashOutcome stash = git::StashAll(path, "tandrel cleanup of " + path);
  // Work the stash took is told even when the removal stops here.
  removal.StashCommit = stash.value;
  if (!stash.ok()) return keep(*stash.error);
  return true;
}

bool UnchangedSinceSave(const std::string& path, const std::vector<git::MarkedFile>& hidden, SessionRemoval& removal) {
  errors::Result<std::vector<std::string>> changed = git::ChangedPaths(path);
  if (changed.ok() && changed->empty()) return true;
  if (!changed.ok()) {
    removal.Failure = changed.error();
  } else {
    std::string more = changed->size() > 1 ? fmt::format(" and {} more", changed->size() - 1) : "";
    removal.Failure = errors::Error(
        fmt::format("{}{} changed in {} while its work was being saved; it stays", changed->front(), more, path));
  }
  PutWorkBack(path, hidden, removal);
  return false;
}

void PutWorkBack(const std::string& path, const std::vector<git::MarkedFile>& hidden, SessionRemoval& removal) {
  if (!removal.StashCommit.empty() && git::PopStash(path, removal.StashCommit).ok()) {
    removal.PutBackFrom = removal.StashCommit;
    removal.StashCommit.clear();
  }
  (void)git::SetMarks(path, hidden, true);
}

void PutWorkBackIfIntact(const std::string& path, const std::vector<git::MarkedFile>& hidden,
                         SessionRemoval& removal) {
  errors::Result<std::vector<std::string>> changed = git::ChangedPaths(path);
  if (changed.ok() && changed->empty()) PutWorkBack(path, hidden, removal);
}

}  // namespace session
