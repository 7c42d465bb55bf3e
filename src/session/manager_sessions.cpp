// The session manager's sessions: creating, checking out, removing a session, and
// switching the folder to the main branch.
#include <fmt/chrono.h>
#include <fmt/core.h>

#include <ctime>

#include "git/branch.h"
#include "git/worktree.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "session/manager.h"
#include "session/manager_facts.h"
#include "session/removal.h"
#include "utils/slugify.h"

namespace session {

namespace {

// A new folder in the trash for what is left of the session `name`, named by the time:
// <trash>/<name>-<YYYYMMDD-HHMMSS>, with a number after it when that is taken.
std::string trashEntry(const std::string& trash, const std::string& name) {
  std::string stamp = fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::time(nullptr)));
  std::string base = platform::JoinPath({trash, name + "-" + stamp});
  std::string entry = base;
  for (int n = 2; platform::PathExists(entry); ++n) entry = base + "-" + std::to_string(n);
  return entry;
}

}  // namespace

errors::Result<std::string> Manager::prepareSessionFolder(const std::string& sessionName) {
  // Every session list names the main session main: a session of that name could never
  // be told apart from it, chosen or removed.
  if (sessionName == kMainSessionName) {
    return errors::Error(fmt::format("session name {} is reserved for the main session", sessionName));
  }
  TRY_ASSIGN(std::string repoFolder, repositoryFolder());
  TRY_ASSIGN(std::string worktreePath, SessionFolder(repoFolder, sessionName));
  if (platform::PathExists(worktreePath)) return errors::WithKind(errors::ErrWorktreeExists, worktreePath);
  TRY_ASSIGN(std::string basePath, SessionFolder(repoFolder, ""));
  if (errors::Status made = platform::MakeDirs(basePath, 0755); !made.ok()) {
    return errors::Wrap(made.error(), "failed to create worktree directory");
  }
  return worktreePath;
}


errors::Result<std::string> Manager::repositoryFolder() {
  TRY_ASSIGN(std::string repoName, RepoName());
  TRY_ASSIGN(std::string store, StoreFolder());
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return firstError(facts.worktrees->error());
  return ChooseRepositoryFolder(store, repoName, *facts_->mainRepoPath, (*facts.worktrees)->Entries());
}

errors::Status Manager::checkNotCheckedOut(const std::string& branchName) {
  TRY_ASSIGN(std::vector<WorktreeInfo> worktrees, Worktrees());
  for (const WorktreeInfo& wt : worktrees) {
    if (wt.Branch == branchName) return errors::WithKind(errors::ErrBranchCheckedOut, branchName);
  }
  return {};
}

const std::optional<HookFailure>& Manager::CheckoutHookFailure() const { return facts_->hookFailure; }

errors::Status Manager::addWorktree(const std::string& mainPath, const std::string& path,
                                    const std::string& branchName) {
  std::optional<git::HookFailure> hook;
  errors::Status added = git::NewWorktreeManager(mainPath).Create(path, branchName, &hook);
  facts_->hookFailure.reset();
  if (hook) facts_->hookFailure = HookFailure{std::move(hook->Status), std::move(hook->Output)};
  return added;
}

errors::Result<SessionInfo> Manager::CreateSession(const std::string& description, const CreateOptions& options) {
  std::string sessionName = utils::Slugify(description);
  std::string branchName = Config().Branch.Prefix + sessionName;
  git::BranchManager branches = git::NewBranchManager(folder_);

  // The folder's own branch is told first, though it exists too.
  errors::Result<std::string> current = git::GetCurrentBranch(folder_);
  if (current.ok() && *current == branchName) return errors::WithKind(errors::ErrAlreadyOnBranch, branchName);
  if (branches.Exists(branchName)) return errors::WithKind(errors::ErrBranchExists, branchName);
  // Work that cannot be carried is refused before anything is made.
  TRY(recordWorkToCarry(sessionName, options.Carry, current.ok() ? *current : ""));

  TRY_ASSIGN(std::string worktreePath, prepareSessionFolder(sessionName));
  TRY_ASSIGN(std::string mainPath, MainRepoPath());
  // git refuses a branch or a folder that another tandrel made meanwhile.
  TRY_ASSIGN(Change change, beginChange());

  // From here on an interrupt (ctrl-c, a request to end, a closed terminal) lets the git
  // run in progress end and then takes back what was made, as a failure does.
  platform::InterruptScope interrupts;
  // Work carried into the session is still in the folder it came from, so such a
  // session goes by force; a session that should hold nothing goes only when clean.
  const bool carrying = facts_->work && !facts_->work->Commit.empty();
  // The branch starts at HEAD of the folder the command runs in, or at the base asked for.
  std::string start = options.Base;
  if (start.empty() && carrying) start = facts_->work->Head;
  auto undo = [&](bool worktreeMade) -> errors::Error {
    return takeBackSession(mainPath, worktreeMade ? worktreePath : "", branchName, carrying);
  };
  // A failure after the session was made takes it back; its reason stands.
  auto fail = [&](const errors::Error& why) -> errors::Error {
    if (std::optional<errors::Error> failed = takeBackMade(mainPath, worktreePath, branchName, carrying)) {
      return errors::Error(why.Message() + "; and " + failed->Message(), why);
    }
    return why;
  };

  if (errors::Status created = branches.Create(branchName, start); !created.ok()) {
    if (platform::Interrupted()) return undo(false);
    return created.error();
  }
  if (platform::Interrupted()) return undo(false);
  if (errors::Status added = addWorktree(mainPath, worktreePath, branchName); !added.ok()) {
    if (platform::Interrupted()) return undo(false);
    // Take back the branch we just made; it has nothing on it yet.
    (void)deleteNewBranch(branches, branchName);
    return added.error();
  }
  if (platform::Interrupted()) return undo(true);
  if (errors::Status carried = carryWorkInto(worktreePath, start, options.BaseName); !carried.ok()) {
    if (platform::Interrupted()) return undo(true);
    return fail(carried.error());
  }
  if (platform::Interrupted()) return undo(true);
  if (options.Carry == CarryWork::Move) {
    // Interrupted while the folder was cleared, the work is put back there from its stash
    // first; then the session goes too.
    if (errors::Status moved = moveWorkOut(); !moved.ok()) {
      if (platform::Interrupted()) return undo(true);
      return fail(moved.error());
    }
  }
  return SessionInfo{sessionName, branchName, worktreePath};
}

errors::Result<SessionInfo> Manager::CheckoutSession(const std::string& branchName) {
  std::string sessionName = utils::Slugify(branchName);

  if (!git::NewBranchManager(folder_).Exists(branchName)) return errors::WithKind(errors::ErrBranchNotFound, branchName);
  // git takes such a name for a commit, not a branch, and would make a detached worktree.
  if (branchName.starts_with('-')) {
    return errors::Error("cannot check out a branch whose name begins with '-': " + branchName);
  }
  if (errors::Result<std::string> current = git::GetCurrentBranch(folder_); current.ok() && *current == branchName) {
    return errors::WithKind(errors::ErrAlreadyOnBranch, branchName);
  }

  TRY(checkNotCheckedOut(branchName));

  TRY_ASSIGN(std::string worktreePath, prepareSessionFolder(sessionName));
  TRY_ASSIGN(std::string mainPath, MainRepoPath());
  TRY_ASSIGN(Change change, beginChange());
  TRY(addWorktree(mainPath, worktreePath, branchName));
  return SessionInfo{sessionName, branchName, worktreePath};
}

SessionRemoval Manager::RemoveSession(const std::string& sessionPath, bool deleteBranch,
                                      const std::string& branchName) {
  errors::Result<Change> change = beginChange();
  if (!change.ok()) {
    SessionRemoval refused;
    refused.error = change.error();
    return refused;
  }
  // An interrupt lets the git run in progress end: the work it stashed is still told, and
  // nothing further is removed.
  platform::InterruptScope interrupts;
  SessionRemoval removal = removeSessionSteps(sessionPath, deleteBranch, branchName);
  removal.Interrupted = platform::Interrupted();
  return removal;
}

SessionRemoval Manager::removeSessionSteps(const std::string& sessionPath, bool deleteBranch,
                                           const std::string& branchName) {
  SessionRemoval removal;
  // Removals run from the main folder: the manager's folder may be a session that goes,
  // and git cannot delete its branch from a folder that no longer exists.
  errors::Result<std::string> mainPath = MainRepoPath();
  if (!mainPath.ok()) {
    removal.error = mainPath.error();
    return removal;
  }
  git::BranchManager branches = git::NewBranchManager(*mainPath);
  const bool linked = platform::IsRegularFile(platform::JoinPath({sessionPath, ".git"}));
  // From the list the command read, before the removal makes it stale.
  const WorktreeLock lock = linked ? lockOf(sessionPath) : WorktreeLock{};

  // A forced removal discards what is not committed, so it is stashed first. Only a
  // linked worktree has a .git file, and only a linked worktree can be removed: the main
  // worktree (a .git folder) is refused by git, and its work must stay where it is; a
  // folder without .git would have git stash whatever repository encloses it. A folder
  // that is gone holds nothing.
  RemovalCheck check;
  if (linked) {
    check = CheckRemovable(sessionPath, *mainPath, lock);
    if (check.error) {
      removal.error = check.error;
      removal.Running = check.Running;
      return removal;
    }
    // A worktree whose creation never ended holds nothing of the user's.
    if (!check.UnfinishedCreation && beforeRemoval_) {
      const SessionInfo session{platform::BaseName(sessionPath), branchName, sessionPath};
      if (errors::Status before = beforeRemoval_(session); !before.ok()) {
        removal.error = before.error();
        removal.StoppedBeforeRemoval = true;
        return removal;
      }
      if (platform::Interrupted()) {
        removal.error = errors::Error("interrupted, nothing was removed");
        return removal;
      }
    }
    if (!check.UnfinishedCreation) {
      if (!SaveWork(sessionPath, check.Hidden, removal)) return removal;
      if (!UnchangedSinceSave(sessionPath, check.Hidden, removal)) return removal;
    }
  }
  if (platform::Interrupted()) {
    removal.error = errors::Error("interrupted, nothing was removed");
    return removal;
  }

  if (check.UnfinishedCreation) {
    if (errors::Status unlocked = git::NewWorktreeManager(*mainPath).Unlock(sessionPath); !unlocked.ok()) {
      removal.error = unlocked.error();
      return removal;
    }
  }
  if (errors::Status removed = removeWorktreeFolder(*mainPath, sessionPath, removal); !removed.ok()) {
    removal.error = errors::Error("failed to remove worktree: " + removed.error().Message(), removed.error());
    // After an interrupt the stash is told and nothing more is done.
    if (!platform::Interrupted()) PutWorkBackIfIntact(sessionPath, check.Hidden, removal);
    return removal;
  }
  if (!deleteBranch || branchName.empty()) return removal;
  const errors::Error branchStays("interrupted after the worktree was removed, the branch stays");
  if (platform::Interrupted()) {
    removal.error = branchStays;
    return removal;
  }

  errors::Status deleted = branches.Delete(branchName, false);
  if (deleted.ok()) return removal;
  if (platform::Interrupted()) {
    removal.error = branchStays;
    return removal;
  }
  // The user asked for the branch to go. git's refusal of an unmerged branch comes in the
  // user's language, so the branch's state tells it apart from other refusals, which stand.
  errors::Result<std::string> tip = branches.GetCommit(branchName);
  errors::Result<bool> merged = branches.IsMerged(branchName);
  if (!tip.ok() || !merged.ok() || *merged) {
    removal.error = deleted.error();
    return removal;
  }
  if (errors::Status forced = branches.Delete(branchName, true); !forced.ok()) {
    removal.error = forced.error();
    return removal;
  }
  removal.DeletedBranchCommit = *tip;
  return removal;
}

errors::Status Manager::removeWorktreeFolder(const std::string& mainPath, const std::string& sessionPath,
                                             SessionRemoval& removal) {
  if (IsHalfRemoved(sessionPath)) {
    // git refuses a folder without its .git file. What is left of it may still hold
    // something of the user's: it goes to the trash, and git then forgets a worktree
    // whose folder is gone.
    TRY_ASSIGN(std::string repoName, RepoName());
    TRY_ASSIGN(std::string trash, TrashFolder(repoName));
    TRY(platform::MakeDirs(trash, 0700));
    const std::string entry = trashEntry(trash, platform::BaseName(sessionPath));
    if (errors::Status moved = platform::MoveFolder(sessionPath, entry); !moved.ok()) {
      return errors::Wrap(moved.error(), "failed to move what was left of the session to the trash");
    }
    removal.TrashFolder = entry;
  }
  // In a process group of its own: ctrl-c or a hang-up at the terminal would stop git
  // halfway through deleting the folder, and leave it without its .git file.
  platform::ShieldedChildren shield;
  return git::NewWorktreeManager(mainPath).Remove(sessionPath);
}

errors::Result<std::string> Manager::SwitchToMainBranch() {
  TRY_ASSIGN(Change change, beginChange());
  errors::Result<std::string> main = MainBranch();
  if (!main.ok()) return main.error();
  if (main->empty()) return errors::Error("no main branch to switch to");
  TRY(git::NewBranchManager(folder_).Switch(*main));
  return *main;
}

}  // namespace session
