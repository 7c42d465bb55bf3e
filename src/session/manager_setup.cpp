// The session manager's setup of new sessions from the repository's own files: reading
// them, copying the ignored files they name, and taking a new session back.
#include <fmt/core.h>

#include "config/repo_setup.h"
#include "git/ignored.h"
#include "platform/env.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "session/manager.h"
#include "session/manager_facts.h"

namespace session {

errors::Status deleteNewBranch(const git::BranchManager& branches, const std::string& branchName) {
  errors::Status deleted = branches.Delete(branchName, false);
  if (deleted.ok() || !branches.NeverMoved(branchName)) return deleted;
  return branches.Delete(branchName, true);
}

std::optional<errors::Error> takeBackMade(const std::string& mainPath, const std::string& worktreePath,
                                          const std::string& branchName, bool holdsCarriedWork) {
  if (!worktreePath.empty()) {
    // Work carried into the session is still in the folder it came from (or in the stash
    // a move saved and told), so such a session goes by force.
    git::WorktreeManager worktrees = git::NewWorktreeManager(mainPath);
    errors::Status removed = holdsCarriedWork ? worktrees.Remove(worktreePath) : worktrees.RemoveClean(worktreePath);
    if (!removed.ok()) return errors::Wrap(removed.error(), "the new session could not be removed");
  }
  // git may have been stopped just after it made the branch, or just before.
  git::BranchManager branches = git::NewBranchManager(mainPath);
  if (!branchName.empty() && branches.Exists(branchName)) {
    if (errors::Status deleted = deleteNewBranch(branches, branchName); !deleted.ok()) {
      return errors::Wrap(deleted.error(), "the new branch could not be removed");
    }
  }
  return std::nullopt;
}

errors::Error takeBackSession(const std::string& mainPath, const std::string& worktreePath,
                              const std::string& branchName, bool holdsCarriedWork) {
  if (std::optional<errors::Error> failed = takeBackMade(mainPath, worktreePath, branchName, holdsCarriedWork)) {
    return errors::Error("interrupted, and " + failed->Message(), *failed);
  }
  return errors::Error("interrupted, nothing was created");
}

errors::Result<RepoSetup> Manager::LoadRepoSetup() {
  TRY_ASSIGN(std::string mainPath, MainRepoPath());
  RepoSetup setup;
  // A bare repository has no working tree to hold the files.
  const Facts& facts = listWorktrees();
  if (facts.worktrees->ok() && !(*facts.worktrees)->Entries().empty() && (*facts.worktrees)->Entries().front().Bare) {
    return setup;
  }
  const std::string project = platform::JoinPath({mainPath, kProjectSetupFile});
  const std::string include = platform::JoinPath({mainPath, kIncludeFile});
  const std::string local = platform::JoinPath({mainPath, kLocalSetupFile});
  auto there = [](const std::string& path) { return platform::LookAt(path).type != platform::EntryFacts::Type::None; };
  const bool hasProject = there(project), hasInclude = there(include), hasLocal = there(local);
  if (!hasProject && !hasInclude && !hasLocal) return setup;
  setup.Present = true;

  auto take = [&](config::RepoSetupFile& file) {
    setup.Copy.insert(setup.Copy.end(), file.Copy.begin(), file.Copy.end());
    setup.Warnings.insert(setup.Warnings.end(), file.Warnings.begin(), file.Warnings.end());
  };
  std::vector<std::string> sources;
  if (hasProject) {
    TRY_ASSIGN(config::RepoSetupFile file, config::LoadRepoSetupFile(project));
    take(file);
    setup.ProjectSetup = std::move(file.Setup);
    setup.ProjectTeardown = std::move(file.Teardown);
    sources.emplace_back(kProjectSetupFile);
  }
  if (hasInclude) {
    TRY_ASSIGN(std::vector<std::string> patterns, config::LoadIncludeFile(include));
    setup.Copy.insert(setup.Copy.end(), patterns.begin(), patterns.end());
  }
  if (hasLocal) {
    TRY_ASSIGN(config::RepoSetupFile file, config::LoadRepoSetupFile(local));
    take(file);
    // A local file that git tracks came with the project, and is trusted no more than
    // the project's own.
    TRY_ASSIGN(bool tracked, git::IsTracked(mainPath, kLocalSetupFile));
    if (tracked) {
      setup.ProjectSetup.insert(setup.ProjectSetup.end(), file.Setup.begin(), file.Setup.end());
      setup.ProjectTeardown.insert(setup.ProjectTeardown.end(), file.Teardown.begin(), file.Teardown.end());
      sources.emplace_back(kLocalSetupFile);
    } else {
      setup.LocalSetup = std::move(file.Setup);
      setup.LocalTeardown = std::move(file.Teardown);
    }
  }
  if (sources.size() == 2) {
    setup.ProjectSource = sources[0] + " and " + sources[1];
  } else if (sources.size() == 1) {
    setup.ProjectSource = sources[0];
  }
  return setup;
}

CopyResult Manager::CopyIgnoredFiles(const RepoSetup& setup, const std::string& sessionPath,
                                     const CopyProgressFn& progress) {
  CopyResult result;
  if (setup.Copy.empty()) return result;
  errors::Result<std::string> mainPath = MainRepoPath();
  if (!mainPath.ok()) {
    result.error = mainPath.error();
    return result;
  }
  errors::Result<std::vector<std::string>> ignored = git::ListIgnored(*mainPath);
  if (!ignored.ok()) {
    result.error = ignored.error();
    return result;
  }
  // Nothing ignored, nothing to match.
  if (ignored->empty()) return result;
  errors::Result<std::vector<std::string>> matched = git::ListMatching(*mainPath, setup.Copy);
  if (!matched.ok()) {
    result.error = matched.error();
    return result;
  }
  return CopyEntries(*mainPath, sessionPath, ChooseCopies(*ignored, *matched), progress);
}

errors::Error Manager::TakeBackNewSession(const SessionInfo& made, bool deleteBranch, const CopyResult& copied) {
  errors::Result<std::string> mainPath = MainRepoPath();
  if (!mainPath.ok()) return errors::Wrap(mainPath.error(), "interrupted, and the new session could not be removed");
  errors::Result<Change> change = beginChange();
  if (!change.ok()) return errors::Wrap(change.error(), "interrupted, and the new session could not be removed");
  // What the copy made goes first, the last made first: git removes only a worktree that
  // holds nothing of the user's, and the session's own rules may not ignore the copies.
  for (auto it = copied.Made.rbegin(); it != copied.Made.rend(); ++it) (void)platform::RemoveEntry(*it);
  return takeBackSession(*mainPath, made.Path, deleteBranch ? made.Branch : std::string(), Carried().Carried);
}

}  // namespace session
