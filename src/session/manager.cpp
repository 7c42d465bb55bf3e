// The session manager: sessions are created, opened, listed, removed and rebased here.
#include "session/manager.h"

#include <fmt/core.h>

#include "git/commit.h"
#include "git/rebase.h"
#include "git/repository.h"
#include "git/stash.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "utils/slugify.h"

namespace session {
namespace {

// A rebase's outcome as the manager reports it.
errors::Status rebaseOutcome(git::RebaseResult result) {
  if (!result.err) return {};
  if (result.hasConflict) {
    return errors::Error("rebase aborted due to conflicts: " + result.err->Message(), *result.err);
  }
  return *result.err;
}

// The untracked paths in `dir` that a rebase onto `revision` would overwrite, as an error.
errors::Status checkNothingInTheWay(const std::string& dir, const std::string& revision) {
  errors::Result<std::vector<std::string>> inTheWay = git::UntrackedInTheWay(dir, revision);
  if (!inTheWay.ok()) {
    return errors::Error("failed to check for untracked files: " + inTheWay.error().Message(), inTheWay.error());
  }
  if (inTheWay->empty()) return {};
  std::string paths = inTheWay->front();
  if (inTheWay->size() > 1) paths += fmt::format(" and {} more", inTheWay->size() - 1);
  return errors::Error(
      fmt::format("rebasing would overwrite {}, not tracked in {}; move it out of the way first", paths, dir));
}

}  // namespace

Manager::Manager(git::WorktreeManager worktreeManager, git::BranchManager branchManager, config::Config config,
                 std::string repoPath, std::string repoName, bool outsideRepository)
    : worktreeManager_(std::move(worktreeManager)),
      branchManager_(std::move(branchManager)),
      config_(std::move(config)),
      repoPath_(std::move(repoPath)),
      repoName_(std::move(repoName)),
      outsideRepository_(outsideRepository) {}

Manager NewManager(const std::string& repoPath) {
  // From a subfolder git names the main folder relatively ("../.."); taken as it is, the
  // store folder would be named "..". Outside a repository the folder names itself.
  errors::Result<std::string> found = git::ResolveMainRepoPath(repoPath);
  std::string mainRepoPath = found.ok() ? *found : repoPath;
  std::string repoName = platform::BaseName(mainRepoPath);
  // Asked only when the lookup failed. A git that cannot be started has not answered, so
  // its own failure is what the user is shown.
  bool outsideRepository =
      !found.ok() && !platform::LookPath("git").empty() && !git::IsGitRepository(repoPath);
  // A settings file that cannot be read leaves the defaults.
  config::Config settings = config::Load().config;
  return Manager(git::NewWorktreeManager(mainRepoPath), git::NewBranchManager(repoPath), std::move(settings), repoPath,
                 std::move(repoName), outsideRepository);
}

errors::Result<std::string> Manager::WorktreePath(const std::string& sessionName) const {
  errors::Result<std::string> home = platform::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "failed to get home directory");
  return platform::JoinPath({*home, ".tandrel", "worktrees", repoName_, sessionName});
}

namespace {

// The checks and the store folder shared by creating and opening a session: the name
// must not be the main session's, the session folder must not exist yet, and the
// repository's folder in the store is made.
errors::Result<std::string> prepareSessionFolder(const Manager& manager, const std::string& sessionName) {
  // Every session list names the main session main: a session of that name could never
  // be told apart from it, chosen or removed.
  if (sessionName == git::kMainSessionName) {
    return errors::Error(fmt::format("session name {} is reserved for the main session", sessionName));
  }
  errors::Result<std::string> worktreePath = manager.WorktreePath(sessionName);
  if (!worktreePath.ok()) return worktreePath.error();
  if (platform::PathExists(*worktreePath)) return errors::WithKind(errors::ErrWorktreeExists, *worktreePath);
  errors::Result<std::string> basePath = manager.WorktreePath("");
  if (!basePath.ok()) return basePath.error();
  if (errors::Status made = platform::MakeDirs(*basePath, 0755); !made.ok()) {
    return errors::Wrap(made.error(), "failed to create worktree directory");
  }
  return worktreePath;
}

}  // namespace

errors::Status Manager::CreateSession(const std::string& description) const {
  std::string sessionName = utils::Slugify(description);
  std::string branchName = config_.Branch.Prefix + sessionName;

  // The folder's own branch is told first, though it exists too.
  if (errors::Result<std::string> current = branchManager_.GetCurrent(); current.ok() && *current == branchName) {
    return errors::WithKind(errors::ErrAlreadyOnBranch, branchName);
  }
  if (branchManager_.Exists(branchName)) return errors::WithKind(errors::ErrBranchExists, branchName);

  errors::Result<std::string> worktreePath = prepareSessionFolder(*this, sessionName);
  if (!worktreePath.ok()) return worktreePath.error();

  // From here on an interrupt (ctrl-c, a request to end, a closed terminal) lets the git
  // run in progress end and then takes back what was made, as a failure does.
  platform::InterruptScope interrupts;
  auto undo = [&](bool worktreeMade) -> errors::Status {
    if (worktreeMade) {
      if (errors::Status removed = worktreeManager_.RemoveClean(*worktreePath); !removed.ok()) {
        return errors::Wrap(removed.error(), "interrupted, and the new session could not be removed");
      }
    }
    // git may have been stopped just after it made the branch, or just before.
    if (branchManager_.Exists(branchName)) {
      if (errors::Status deleted = branchManager_.Delete(branchName, false); !deleted.ok()) {
        return errors::Wrap(deleted.error(), "interrupted, and the new branch could not be removed");
      }
    }
    return errors::Error("interrupted, nothing was created");
  };

  // The branch starts at HEAD of the folder the command runs in.
  if (errors::Status created = branchManager_.Create(branchName); !created.ok()) {
    return platform::Interrupted() ? undo(false) : created;
  }
  if (platform::Interrupted()) return undo(false);
  if (errors::Status added = worktreeManager_.Create(*worktreePath, branchName); !added.ok()) {
    if (platform::Interrupted()) return undo(false);
    // Take back the branch we just made; it has nothing on it yet.
    (void)branchManager_.Delete(branchName, false);
    return added;
  }
  if (platform::Interrupted()) return undo(true);
  return {};
}

errors::Status Manager::CheckoutSession(const std::string& branchName) const {
  std::string sessionName = utils::Slugify(branchName);

  if (!branchManager_.Exists(branchName)) return errors::WithKind(errors::ErrBranchNotFound, branchName);
  // git takes such a name for a commit, not a branch, and would make a detached worktree.
  if (branchName.starts_with('-')) {
    return errors::Error("cannot check out a branch whose name begins with '-': " + branchName);
  }
  if (errors::Result<std::string> current = branchManager_.GetCurrent(); current.ok() && *current == branchName) {
    return errors::WithKind(errors::ErrAlreadyOnBranch, branchName);
  }

  errors::Result<std::string> worktreePath = prepareSessionFolder(*this, sessionName);
  if (!worktreePath.ok()) return worktreePath.error();
  return worktreeManager_.Create(*worktreePath, branchName);
}

errors::Result<std::vector<git::SessionInfo>> Manager::ListSessions() const {
  errors::Result<std::vector<git::Worktree>> worktrees = worktreeManager_.List();
  if (!worktrees.ok()) return worktrees.error();
  return git::GetSessionsFromWorktrees(*worktrees, repoName_);
}

bool Manager::IsMainWorktree(const std::string& sessionPath) const {
  return platform::CleanPath(sessionPath) == platform::CleanPath(MainRepoPath());
}

SessionRemoval Manager::RemoveSession(const std::string& sessionPath, bool deleteBranch,
                                      const std::string& branchName) const {
  SessionRemoval removal;
  // A forced removal discards what is not committed, so it is stashed first. Only a
  // linked worktree has a .git file, and only a linked worktree can be removed: the main
  // worktree (a .git folder) is refused by git, and its work must stay where it is; a
  // folder without .git would have git stash whatever repository encloses it. A folder
  // that is gone holds nothing.
  if (platform::IsRegularFile(platform::JoinPath({sessionPath, ".git"}))) {
    errors::Result<bool> dirty = git::HasWorkToSave(sessionPath);
    if (!dirty.ok()) {
      removal.Failure = dirty.error();
      return removal;
    }
    if (*dirty) {
      errors::Result<std::string> stash = git::StashAll(sessionPath, "tandrel cleanup of " + sessionPath);
      if (!stash.ok()) {
        removal.Failure = stash.error();
        return removal;
      }
      removal.StashCommit = *stash;
    }
  }

  if (errors::Status removed = worktreeManager_.Remove(sessionPath); !removed.ok()) {
    removal.Failure = errors::Error("failed to remove worktree: " + removed.error().Message(), removed.error());
    return removal;
  }
  if (!deleteBranch || branchName.empty()) return removal;

  errors::Status deleted = branchManager_.Delete(branchName, false);
  if (deleted.ok()) return removal;
  // The user asked for the branch to go. git's refusal of an unmerged branch comes in the
  // user's language, so the branch's state tells it apart from other refusals, which stand.
  errors::Result<std::string> tip = branchManager_.GetCommit(branchName);
  errors::Result<bool> merged = branchManager_.IsMerged(branchName);
  if (!tip.ok() || !merged.ok() || *merged) {
    removal.Failure = deleted.error();
    return removal;
  }
  if (errors::Status forced = branchManager_.Delete(branchName, true); !forced.ok()) {
    removal.Failure = forced.error();
    return removal;
  }
  removal.DeletedBranchCommit = *tip;
  return removal;
}

errors::Status Manager::CommitAndRebaseSession(const std::string& sessionPath,
                                               const std::string& commitMessage) const {
  // An interrupt lets the git run in progress end; a rebase it stopped is aborted.
  platform::InterruptScope interrupts;
  git::CommitManager commits = git::NewCommitManager(sessionPath);
  if (!commits.HasChanges()) return errors::Error("no changes to commit in session");
  if (errors::Status staged = commits.StageAll(); !staged.ok()) {
    return errors::Error("failed to stage changes: " + staged.error().Message(), staged.error());
  }
  if (errors::Status committed = commits.Commit(commitMessage); !committed.ok()) {
    return errors::Error("failed to commit: " + committed.error().Message(), committed.error());
  }
  errors::Result<std::string> hash = commits.GetLastCommitHash();
  if (!hash.ok()) return errors::Error("failed to get commit hash: " + hash.error().Message(), hash.error());
  // The commit stays, as it does after a conflict; the rebase does not start.
  if (platform::Interrupted()) return errors::Error("interrupted before the rebase, the commit stays");
  if (errors::Status clear = checkNothingInTheWay(repoPath_, *hash); !clear.ok()) return clear;

  // The branch of our own folder moves onto the session's new commit.
  return rebaseOutcome(git::NewRebaseManager(repoPath_).RebaseCommit(*hash));
}

errors::Status Manager::RebaseSession(const std::string& worktreePath) const {
  errors::Result<std::string> branch = git::GetCurrentBranch(worktreePath);
  if (!branch.ok()) {
    return errors::Error("failed to get worktree branch: " + branch.error().Message(), branch.error());
  }
  // The branch itself, whatever its name: never an option, a tag or a file.
  const std::string onto = "refs/heads/" + *branch;
  // A detached worktree has no branch; git's refusal of the rebase says so.
  if (!branch->empty()) {
    if (errors::Status clear = checkNothingInTheWay(repoPath_, onto); !clear.ok()) return clear;
  }
  platform::InterruptScope interrupts;
  return rebaseOutcome(git::NewRebaseManager(repoPath_).RebaseCommit(onto));
}

errors::Result<std::string> Manager::GetCurrentBranch() const { return branchManager_.GetCurrent(); }

errors::Status Manager::CheckCleanForRebase() const {
  if (!git::HasTrackedChanges(repoPath_) || git::RebaseAutoStash(repoPath_)) return {};
  return errors::WithKind(errors::ErrUncommittedChanges, repoPath_);
}

errors::Status Manager::SwitchBranch(const std::string& branchName) const { return branchManager_.Switch(branchName); }

errors::Result<std::vector<std::string>> Manager::UntrackedInTheWay(const std::string& worktreePath,
                                                                    const std::string& branch) const {
  return git::UntrackedInTheWay(worktreePath, "refs/heads/" + branch);
}

errors::Status Manager::CheckNoOperationInProgress(const std::string& path) const {
  errors::Result<git::Operation> waiting = git::GetOperationInProgress(path);
  if (!waiting.ok()) {
    return errors::Error(fmt::format("failed to check {} for an unfinished git command: {}", path,
                                     waiting.error().Message()),
                         waiting.error());
  }
  if (*waiting == git::Operation::None) return {};
  std::string_view command = git::OperationCommand(*waiting);
  return errors::Error(fmt::format("a {} is in progress in {}; run 'git {} --continue' or 'git {} --abort' there first",
                                   *waiting == git::Operation::Am ? "git am" : command, path, command, command));
}

}  // namespace session
