// The session manager: every git step of the session commands, and the facts they ask,
// each asked once per command.
#include "session/manager.h"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>

#include "git/branch.h"
#include "git/commit.h"
#include "git/footprint.h"
#include "git/rebase.h"
#include "git/repository.h"
#include "git/stash.h"
#include "git/worktree.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/lock_file.h"
#include "platform/process.h"
#include "session/concurrent.h"
#include "session/removal.h"
#include "utils/slugify.h"

namespace session {

struct Manager::Facts {
  // Set once any git run in the folder succeeded: from then on a failure is never read
  // as "no repository here".
  bool repositoryKnown = false;
  // Whether git found a repository around the folder it will work in, once asked.
  std::optional<git::RepositoryAccess> access;
  std::optional<config::Config> config;
  std::optional<std::string> mainRepoPath;
  std::optional<std::string> repoName;
  // git made the last session's worktree, then its post-checkout hook failed.
  std::optional<HookFailure> hookFailure;
  std::optional<errors::Result<git::WorktreeList>> worktrees;
  // The folder's branch, commit and tracked changes (rebase), or its branch alone.
  std::optional<errors::Result<git::TrackedStatus>> folderStatus;
  std::optional<errors::Result<std::string>> currentBranch;
  std::map<std::string, errors::Status> idle;
  std::map<std::string, bool> changes;
  // The refs asked of for-each-ref: the main branch's candidates, fanout's targets. Kept
  // across steps: no step of a command changes them.
  std::optional<errors::Result<std::map<std::string, git::RefInfo>>> refs;
  // What each fanout target's rebase touches, by folder, from its checks.
  std::map<std::string, git::RebaseFootprint> footprints;

  // What a step that changes the repository makes stale; the repository itself stays.
  void forgetState() {
    worktrees.reset();
    folderStatus.reset();
    currentBranch.reset();
    idle.clear();
    changes.clear();
  }
};

namespace {

// How long a command waits for another tandrel to finish with the repository.
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr std::string_view kLockFileName = "tandrel.lock";

// A new folder in the trash for what is left of the session `name`, named by the time:
// <trash>/<name>-<YYYYMMDD-HHMMSS>, with a number after it when that is taken.
std::string trashEntry(const std::string& trash, const std::string& name) {
  std::string stamp = fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::time(nullptr)));
  std::string base = platform::JoinPath({trash, name + "-" + stamp});
  std::string entry = base;
  for (int n = 2; platform::PathExists(entry); ++n) entry = base + "-" + std::to_string(n);
  return entry;
}

// A rebase's outcome as the manager reports it; a conflict keeps its kind.
errors::Status rebaseOutcome(errors::Status result) {
  if (result.ok()) return result;
  if (errors::IsRebaseConflict(result.error())) {
    return errors::Error("rebase aborted due to conflicts: " + result.error().Message(), result.error());
  }
  return result;
}

// The untracked paths in `dir` that a rebase would overwrite, as an error.
errors::Status nothingInTheWay(const std::vector<std::string>& inTheWay, const std::string& dir) {
  if (inTheWay.empty()) return {};
  std::string paths = inTheWay.front();
  if (inTheWay.size() > 1) paths += fmt::format(" and {} more", inTheWay.size() - 1);
  return errors::Error(
      fmt::format("rebasing would overwrite {}, not tracked in {}; move it out of the way first", paths, dir));
}

errors::Error footprintFailed(const errors::Error& err) {
  return errors::Error("failed to check for untracked files: " + err.Message(), err);
}

// The main branch by the rule MainBranch tells, from the refs asked; empty when none.
// `baseRef` gets the ref a branch's own commits are counted against.
std::string mainBranchFrom(const std::map<std::string, git::RefInfo>& refs, const std::string& defaultBranch,
                           std::string* baseRef) {
  constexpr std::string_view kOrigin = "refs/remotes/origin/";
  auto originHead = refs.find(std::string(kOrigin) + "HEAD");
  if (originHead != refs.end() && originHead->second.Symref.size() > kOrigin.size() &&
      originHead->second.Symref.starts_with(kOrigin)) {
    if (baseRef != nullptr) *baseRef = originHead->second.Symref;
    return originHead->second.Symref.substr(kOrigin.size());
  }
  for (const std::string& name : {defaultBranch, std::string("main"), std::string("master")}) {
    if (!name.empty() && refs.contains("refs/heads/" + name)) {
      if (baseRef != nullptr) *baseRef = "refs/heads/" + name;
      return name;
    }
  }
  return "";
}

errors::Status checkIdle(const std::string& path) {
  errors::Result<git::Operation> waiting = git::GetOperationInProgress(path);
  if (!waiting.ok()) {
    return errors::Error(
        fmt::format("failed to check {} for an unfinished git command: {}", path, waiting.error().Message()),
        waiting.error());
  }
  if (*waiting == git::Operation::None) return {};
  std::string_view command = git::OperationCommand(*waiting);
  return errors::Error(fmt::format("a {} is in progress in {}; run 'git {} --continue' or 'git {} --abort' there first",
                                   *waiting == git::Operation::Am ? "git am" : command, path, command, command));
}

// Fanout's checks of one target and, when it is to be rebased, what the rebase touches.
struct CheckedTarget {
  TargetCheck check;
  std::optional<git::RebaseFootprint> footprint;
};

// Fanout's checks of one target, in order; reads nothing of the manager, so targets can
// be checked side by side. `sourceCommit` is the branch's commit when known.
CheckedTarget checkTarget(const WorktreeInfo& target, const std::string& branch, const std::string& sourceCommit) {
  using Verdict = TargetCheck::Verdict;
  CheckedTarget checked;
  TargetCheck& check = checked.check;
  // A rebase, merge or cherry-pick left halfway would be taken up by this rebase.
  if (errors::Status idle = checkIdle(target.Path); !idle.ok()) {
    check.Outcome = Verdict::Busy;
    check.Error = idle.error();
    return checked;
  }
  if (git::HasUncommittedChanges(target.Path)) {
    check.Outcome = Verdict::Changes;
    return checked;
  }
  // At the source's own commit: up to date, and the rebase changes no file.
  if (!sourceCommit.empty() && target.Commit == sourceCommit) return checked;
  errors::Result<git::CommitCounts> counts = git::GetCommitCounts(target.Path, branch);
  if (!counts.ok()) {
    check.Outcome = Verdict::CheckFailed;
    check.Error = counts.error();
    return checked;
  }
  check.Behind = counts->Behind;
  check.Own = counts->Own;
  // Lacking nothing of the source: nothing to rebase.
  if (check.Behind == 0) return checked;
  // Ignored files (a local.env) are not changes, yet the rebase would replace them: where
  // the source's files land, and wherever one of the target's own commits is replayed.
  errors::Result<git::RebaseFootprint> footprint =
      git::GetRebaseFootprint(target.Path, "refs/heads/" + branch, check.Own > 0);
  if (!footprint.ok()) {
    check.Outcome = Verdict::CheckFailed;
    check.Error = footprint.error();
    return checked;
  }
  check.Untracked = git::FootprintInTheWay(target.Path, *footprint);
  if (!check.Untracked.empty()) check.Outcome = Verdict::InTheWay;
  checked.footprint = std::move(*footprint);
  return checked;
}

// Runs independent questions side by side; each writes only its own answer.
void askSideBySide(const std::vector<std::function<void()>>& asks) {
  RunInOrder(asks.size(), [&](size_t i) { asks[i](); }, [](size_t) {});
}

// The folder a path argument stands for: "~" is the home folder, a relative path is
// taken from `currentDir`. Empty when "~" is given and there is no home folder.
std::string resolvePathArgument(const std::string& arg, const std::string& currentDir) {
  if (arg == "~" || arg.starts_with("~/")) {
    errors::Result<std::string> home = platform::HomeDir();
    if (!home) return "";
    return platform::CleanPath(*home + arg.substr(1));
  }
  if (platform::IsAbsPath(arg)) return platform::CleanPath(arg);
  return platform::JoinPath({currentDir, arg});
}

}  // namespace

std::string WorktreeDisplayName(const WorktreeInfo& worktree) {
  if (!worktree.Branch.empty()) return worktree.Branch;
  return platform::BaseName(worktree.Path);
}

bool IsPathArgument(std::string_view arg) {
  // "/" counts on Windows too, where a rooted path without a drive is not absolute.
  return platform::IsAbsPath(arg) || arg.starts_with('/') || arg.starts_with('.') || arg.starts_with('~');
}

std::optional<WorktreeInfo> FindWorktree(const std::vector<WorktreeInfo>& worktrees, const std::string& arg,
                                         const std::string& currentDir) {
  if (!IsPathArgument(arg)) {
    for (const WorktreeInfo& wt : worktrees) {
      if (wt.Branch == arg) return wt;
    }
    return std::nullopt;
  }
  // The text as given first, so that a folder's tail ("wt/feature") is enough.
  for (const WorktreeInfo& wt : worktrees) {
    if (wt.Path == arg || wt.Path.ends_with(arg)) return wt;
  }
  std::string resolved = resolvePathArgument(arg, currentDir);
  if (resolved.empty()) return std::nullopt;
  for (const WorktreeInfo& wt : worktrees) {
    if (platform::SamePath(platform::CleanPath(wt.Path), resolved)) return wt;
  }
  return std::nullopt;
}

bool IsHalfRemoved(const std::string& path) {
  return platform::EntryAt(path) == platform::EntryType::Folder &&
         platform::EntryAt(platform::JoinPath({path, ".git"})) == platform::EntryType::None;
}

errors::Result<Manager> ManagerForWorkingFolder() {
  errors::Result<std::string> cwd = platform::CurrentDir();
  if (!cwd) return cwd.error();
  return Manager(std::move(*cwd));
}

Manager::Manager(std::string folder) : folder_(std::move(folder)), facts_(std::make_unique<Facts>()) {}
Manager::~Manager() = default;
Manager::Manager(Manager&&) noexcept = default;
Manager& Manager::operator=(Manager&&) noexcept = default;

bool Manager::FolderIsWithin(const std::string& folder) const {
  errors::Result<std::string> here = platform::RealPath(folder_);
  errors::Result<std::string> there = platform::RealPath(folder);
  return here && there && platform::PathIsWithin(*here, *there);
}

std::vector<WorktreeInfo> Manager::OtherWorktrees(const std::vector<WorktreeInfo>& worktrees,
                                                  std::string_view skipBranch) const {
  std::vector<WorktreeInfo> others;
  for (const WorktreeInfo& wt : worktrees) {
    if (platform::SamePath(wt.Path, folder_) || wt.Branch.empty()) continue;
    if (!skipBranch.empty() && wt.Branch == skipBranch) continue;
    others.push_back(wt);
  }
  return others;
}

errors::Error Manager::firstError(errors::Error err) {
  if (facts_->repositoryKnown) return err;
  // A git that cannot be started has not answered, so its own failure is what the user
  // is shown.
  if (!facts_->access) {
    facts_->access = platform::LookPath("git").empty() ? git::RepositoryAccess{} : git::CheckRepositoryAccess(folder_);
  }
  switch (facts_->access->State) {
    case git::RepositoryAccess::Outside: return errors::WithKind(errors::ErrNotInRepository, folder_);
    case git::RepositoryAccess::Refused: return errors::WithKind(errors::ErrUnsafeRepository, facts_->access->Reason);
    case git::RepositoryAccess::Inside: break;
  }
  return err;
}

const Manager::Facts& Manager::listWorktrees() {
  if (!facts_->worktrees) {
    facts_->worktrees.emplace(git::NewWorktreeManager(folder_).List());
    if (facts_->worktrees->ok()) facts_->repositoryKnown = true;
  }
  return *facts_;
}

errors::Result<std::string> Manager::MainRepoPath() {
  if (facts_->mainRepoPath) return *facts_->mainRepoPath;
  // git names the main worktree first in its list, or the repository itself when it is
  // bare: the same answer from a subfolder, a linked worktree or the .git folder.
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return firstError(facts.worktrees->error());
  const std::vector<git::Worktree>& entries = (*facts.worktrees)->Entries();
  if (entries.empty()) return errors::Error("failed to list worktrees: git listed none");
  facts_->mainRepoPath = std::string(entries.front().Path);
  facts_->repoName = RepositoryName(entries.front().Path, entries.front().Bare);
  return *facts_->mainRepoPath;
}

errors::Result<std::string> Manager::commonGitDir() {
  // The main worktree's .git folder, when the command knows the main folder already.
  if (errors::Result<std::string> main = MainRepoPath(); main.ok()) {
    std::string dotGit = platform::JoinPath({*main, ".git"});
    if (platform::EntryAt(dotGit) == platform::EntryType::Folder) return dotGit;
  }
  // A bare repository, or a .git file that names the folder elsewhere.
  errors::Result<std::string> common = git::GetCommonDir(folder_);
  if (!common.ok()) return firstError(common.error());
  return common;
}

errors::Status Manager::lockRepository() {
  if (lock_) return {};
  errors::Result<std::string> common = commonGitDir();
  if (!common.ok()) return errors::Wrap(common.error(), "failed to lock the repository");
  const std::string path = platform::JoinPath({*common, kLockFileName});
  platform::LockAttempt attempt = platform::TakeLockFile(path, kLockPatience);
  if (attempt.Lock) {
    lock_ = std::make_unique<platform::LockFile>(std::move(*attempt.Lock));
    return {};
  }
  if (attempt.Failure) return errors::Wrap(*attempt.Failure, "failed to lock the repository");
  const std::string holder = attempt.HolderPid != 0 ? fmt::format(" (pid {})", attempt.HolderPid) : "";
  return errors::Error(fmt::format(
      "another tandrel{} is changing this repository; try again when it has finished, or remove {} if no tandrel runs",
      holder, path));
}

errors::Result<std::string> Manager::RepoName() {
  errors::Result<std::string> main = MainRepoPath();
  if (!main.ok()) return main;
  return *facts_->repoName;
}

const config::Config& Manager::Config() {
  // A settings file that cannot be read leaves the defaults.
  if (!facts_->config) facts_->config = config::Load().config;
  return *facts_->config;
}

errors::Result<std::string> Manager::GetCurrentBranch() {
  if (facts_->currentBranch) return *facts_->currentBranch;
  if (facts_->folderStatus && facts_->folderStatus->ok()) return (*facts_->folderStatus)->Branch;
  // Also when the status run failed: git may still tell the branch (a bare repository).
  errors::Result<std::string> branch = git::GetCurrentBranch(folder_);
  if (branch.ok()) {
    facts_->repositoryKnown = true;
    facts_->currentBranch = branch;
  } else {
    facts_->currentBranch = firstError(branch.error());
  }
  return *facts_->currentBranch;
}

errors::Result<std::vector<WorktreeInfo>> Manager::Worktrees() {
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return firstError(facts.worktrees->error());
  std::vector<WorktreeInfo> worktrees;
  const std::vector<git::Worktree>& entries = (*facts.worktrees)->Entries();
  worktrees.reserve(entries.size());
  for (const git::Worktree& wt : entries) {
    worktrees.push_back({std::string(wt.Path), std::string(wt.Branch), std::string(wt.Commit)});
  }
  return worktrees;
}

errors::Result<std::vector<SessionInfo>> Manager::ListSessions() {
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return firstError(facts.worktrees->error());
  errors::Result<std::string> repoName = RepoName();
  if (!repoName.ok()) return repoName.error();
  return SessionsFromWorktrees((*facts.worktrees)->Entries(), *repoName, resolvedStore());
}

errors::Result<std::optional<SessionInfo>> Manager::CurrentSession() {
  errors::Result<std::vector<SessionInfo>> sessions = ListSessions();
  if (!sessions) return sessions.error();
  for (SessionInfo& s : *sessions) {
    if (platform::SamePath(s.Path, folder_)) return std::optional<SessionInfo>(std::move(s));
  }
  return std::optional<SessionInfo>();
}

bool Manager::IsMainWorktree(const std::string& path) {
  errors::Result<std::string> main = MainRepoPath();
  return main.ok() && platform::SamePath(platform::CleanPath(path), platform::CleanPath(*main));
}

WorktreeLock Manager::lockOf(const std::string& path) {
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return {};
  for (const git::Worktree& wt : (*facts.worktrees)->Entries()) {
    if (platform::SamePath(wt.Path, path)) return {wt.Locked, std::string(wt.LockReason)};
  }
  return {};
}

bool Manager::IsUnfinishedCreation(const std::string& path) { return IsAbandonedCreation(path, lockOf(path)); }

bool Manager::HasUncommittedChanges(const std::string& path) {
  auto known = facts_->changes.find(path);
  if (known != facts_->changes.end()) return known->second;
  return facts_->changes[path] = git::HasUncommittedChanges(path);
}

errors::Status Manager::CheckNoOperationInProgress(const std::string& path) {
  auto known = facts_->idle.find(path);
  if (known != facts_->idle.end()) return known->second;
  return facts_->idle.emplace(path, checkIdle(path)).first->second;
}

errors::Result<std::string> Manager::prepareSessionFolder(const std::string& sessionName) {
  // Every session list names the main session main: a session of that name could never
  // be told apart from it, chosen or removed.
  if (sessionName == kMainSessionName) {
    return errors::Error(fmt::format("session name {} is reserved for the main session", sessionName));
  }
  errors::Result<std::string> repoFolder = repositoryFolder();
  if (!repoFolder.ok()) return repoFolder.error();
  errors::Result<std::string> worktreePath = SessionFolder(*repoFolder, sessionName);
  if (!worktreePath.ok()) return worktreePath.error();
  if (platform::PathExists(*worktreePath)) return errors::WithKind(errors::ErrWorktreeExists, *worktreePath);
  errors::Result<std::string> basePath = SessionFolder(*repoFolder, "");
  if (!basePath.ok()) return basePath.error();
  if (errors::Status made = platform::MakeDirs(*basePath, 0755); !made.ok()) {
    return errors::Wrap(made.error(), "failed to create worktree directory");
  }
  return worktreePath;
}

std::string Manager::resolvedStore() {
  errors::Result<std::string> store = StoreFolder();
  if (!store.ok()) return "";
  errors::Result<std::string> real = platform::RealPath(*store);
  return real.ok() ? *real : "";
}

errors::Result<std::string> Manager::repositoryFolder() {
  errors::Result<std::string> repoName = RepoName();
  if (!repoName.ok()) return repoName.error();
  errors::Result<std::string> store = StoreFolder();
  if (!store.ok()) return store.error();
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return firstError(facts.worktrees->error());
  return ChooseRepositoryFolder(*store, *repoName, *facts_->mainRepoPath, (*facts.worktrees)->Entries());
}

errors::Status Manager::checkNotCheckedOut(const std::string& branchName) {
  errors::Result<std::vector<WorktreeInfo>> worktrees = Worktrees();
  if (!worktrees.ok()) return worktrees.error();
  for (const WorktreeInfo& wt : *worktrees) {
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

errors::Result<SessionInfo> Manager::CreateSession(const std::string& description) {
  std::string sessionName = utils::Slugify(description);
  std::string branchName = Config().Branch.Prefix + sessionName;
  git::BranchManager branches = git::NewBranchManager(folder_);

  // The folder's own branch is told first, though it exists too.
  if (errors::Result<std::string> current = git::GetCurrentBranch(folder_); current.ok() && *current == branchName) {
    return errors::WithKind(errors::ErrAlreadyOnBranch, branchName);
  }
  if (branches.Exists(branchName)) return errors::WithKind(errors::ErrBranchExists, branchName);

  errors::Result<std::string> worktreePath = prepareSessionFolder(sessionName);
  if (!worktreePath.ok()) return worktreePath.error();
  errors::Result<std::string> mainPath = MainRepoPath();
  if (!mainPath.ok()) return mainPath.error();
  // git refuses a branch or a folder that another tandrel made meanwhile.
  if (errors::Status locked = lockRepository(); !locked.ok()) return locked.error();
  git::WorktreeManager worktrees = git::NewWorktreeManager(*mainPath);
  facts_->forgetState();

  // From here on an interrupt (ctrl-c, a request to end, a closed terminal) lets the git
  // run in progress end and then takes back what was made, as a failure does.
  platform::InterruptScope interrupts;
  auto undo = [&](bool worktreeMade) -> errors::Error {
    if (worktreeMade) {
      if (errors::Status removed = worktrees.RemoveClean(*worktreePath); !removed.ok()) {
        return errors::Wrap(removed.error(), "interrupted, and the new session could not be removed");
      }
    }
    // git may have been stopped just after it made the branch, or just before.
    if (branches.Exists(branchName)) {
      if (errors::Status deleted = branches.Delete(branchName, false); !deleted.ok()) {
        return errors::Wrap(deleted.error(), "interrupted, and the new branch could not be removed");
      }
    }
    return errors::Error("interrupted, nothing was created");
  };

  // The branch starts at HEAD of the folder the command runs in.
  if (errors::Status created = branches.Create(branchName); !created.ok()) {
    if (platform::Interrupted()) return undo(false);
    return created.error();
  }
  if (platform::Interrupted()) return undo(false);
  if (errors::Status added = addWorktree(*mainPath, *worktreePath, branchName); !added.ok()) {
    if (platform::Interrupted()) return undo(false);
    // Take back the branch we just made; it has nothing on it yet.
    (void)branches.Delete(branchName, false);
    return added.error();
  }
  if (platform::Interrupted()) return undo(true);
  return SessionInfo{sessionName, branchName, *worktreePath};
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

  if (errors::Status free = checkNotCheckedOut(branchName); !free.ok()) return free.error();

  errors::Result<std::string> worktreePath = prepareSessionFolder(sessionName);
  if (!worktreePath.ok()) return worktreePath.error();
  errors::Result<std::string> mainPath = MainRepoPath();
  if (!mainPath.ok()) return mainPath.error();
  if (errors::Status locked = lockRepository(); !locked.ok()) return locked.error();
  facts_->forgetState();
  if (errors::Status added = addWorktree(*mainPath, *worktreePath, branchName); !added.ok()) return added.error();
  return SessionInfo{sessionName, branchName, *worktreePath};
}

SessionRemoval Manager::RemoveSession(const std::string& sessionPath, bool deleteBranch,
                                      const std::string& branchName) {
  if (errors::Status locked = lockRepository(); !locked.ok()) {
    SessionRemoval refused;
    refused.Failure = locked.error();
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
    removal.Failure = mainPath.error();
    return removal;
  }
  git::BranchManager branches = git::NewBranchManager(*mainPath);
  const bool linked = platform::IsRegularFile(platform::JoinPath({sessionPath, ".git"}));
  // From the list the command read, before the removal makes it stale.
  const WorktreeLock lock = linked ? lockOf(sessionPath) : WorktreeLock{};
  facts_->forgetState();

  // A forced removal discards what is not committed, so it is stashed first. Only a
  // linked worktree has a .git file, and only a linked worktree can be removed: the main
  // worktree (a .git folder) is refused by git, and its work must stay where it is; a
  // folder without .git would have git stash whatever repository encloses it. A folder
  // that is gone holds nothing.
  RemovalCheck check;
  if (linked) {
    check = CheckRemovable(sessionPath, *mainPath, lock);
    if (check.Refusal) {
      removal.Failure = check.Refusal;
      removal.Running = check.Running;
      return removal;
    }
    // A worktree whose creation never ended holds nothing of the user's.
    if (!check.UnfinishedCreation) {
      if (!SaveWork(sessionPath, check.Hidden, removal)) return removal;
      if (!UnchangedSinceSave(sessionPath, check.Hidden, removal)) return removal;
    }
  }
  if (platform::Interrupted()) {
    removal.Failure = errors::Error("interrupted, nothing was removed");
    return removal;
  }

  if (check.UnfinishedCreation) {
    if (errors::Status unlocked = git::NewWorktreeManager(*mainPath).Unlock(sessionPath); !unlocked.ok()) {
      removal.Failure = unlocked.error();
      return removal;
    }
  }
  if (errors::Status removed = removeWorktreeFolder(*mainPath, sessionPath, removal); !removed.ok()) {
    removal.Failure = errors::Error("failed to remove worktree: " + removed.error().Message(), removed.error());
    // After an interrupt the stash is told and nothing more is done.
    if (!platform::Interrupted()) PutWorkBackIfIntact(sessionPath, check.Hidden, removal);
    return removal;
  }
  if (!deleteBranch || branchName.empty()) return removal;
  const errors::Error branchStays("interrupted after the worktree was removed, the branch stays");
  if (platform::Interrupted()) {
    removal.Failure = branchStays;
    return removal;
  }

  errors::Status deleted = branches.Delete(branchName, false);
  if (deleted.ok()) return removal;
  if (platform::Interrupted()) {
    removal.Failure = branchStays;
    return removal;
  }
  // The user asked for the branch to go. git's refusal of an unmerged branch comes in the
  // user's language, so the branch's state tells it apart from other refusals, which stand.
  errors::Result<std::string> tip = branches.GetCommit(branchName);
  errors::Result<bool> merged = branches.IsMerged(branchName);
  if (!tip.ok() || !merged.ok() || *merged) {
    removal.Failure = deleted.error();
    return removal;
  }
  if (errors::Status forced = branches.Delete(branchName, true); !forced.ok()) {
    removal.Failure = forced.error();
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
    errors::Result<std::string> repoName = RepoName();
    if (!repoName.ok()) return repoName.error();
    errors::Result<std::string> trash = TrashFolder(*repoName);
    if (!trash.ok()) return trash.error();
    if (errors::Status made = platform::MakeDirs(*trash, 0700); !made.ok()) return made;
    const std::string entry = trashEntry(*trash, platform::BaseName(sessionPath));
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
  if (errors::Status locked = lockRepository(); !locked.ok()) return locked.error();
  errors::Result<std::string> main = MainBranch();
  facts_->forgetState();
  if (!main.ok()) return main.error();
  if (main->empty()) return errors::Error("no main branch to switch to");
  if (errors::Status switched = git::NewBranchManager(folder_).Switch(*main); !switched.ok()) return switched.error();
  return *main;
}

void Manager::readRefs(const std::vector<std::string>& branches) {
  if (facts_->refs) return;
  std::vector<std::string> refs = {"refs/remotes/origin/HEAD"};
  auto add = [&](const std::string& branch) {
    if (branch.empty()) return;
    std::string ref = "refs/heads/" + branch;
    if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(std::move(ref));
  };
  add(Config().Git.DefaultBranch);
  add("main");
  add("master");
  for (const std::string& branch : branches) add(branch);
  facts_->refs = git::ReadRefs(folder_, refs);
  if (facts_->refs->ok()) facts_->repositoryKnown = true;
}

errors::Result<std::string> Manager::MainBranch() {
  readRefs({});
  if (!facts_->refs->ok()) return firstError(facts_->refs->error());
  return mainBranchFrom(**facts_->refs, Config().Git.DefaultBranch, nullptr);
}

void Manager::ReadRebaseSource() {
  std::optional<errors::Result<git::TrackedStatus>> status;
  std::optional<errors::Status> idle;
  std::optional<errors::Result<git::WorktreeList>> listed;
  // Independent questions, asked side by side.
  std::vector<std::function<void()>> asks;
  if (!facts_->folderStatus) asks.emplace_back([&] { status = git::GetTrackedStatus(folder_); });
  if (!facts_->idle.contains(folder_)) asks.emplace_back([&] { idle = checkIdle(folder_); });
  if (!facts_->worktrees) asks.emplace_back([&] { listed = git::NewWorktreeManager(folder_).List(); });
  askSideBySide(asks);
  if (status) {
    if (status->ok()) facts_->repositoryKnown = true;
    facts_->folderStatus = std::move(status);
  }
  if (listed) {
    if (listed->ok()) facts_->repositoryKnown = true;
    facts_->worktrees = std::move(listed);
  }
  if (idle) facts_->idle.emplace(folder_, std::move(*idle));
}

void Manager::ReadRebaseTarget(const std::string& path) {
  std::optional<errors::Status> idle;
  std::optional<bool> changes;
  std::vector<std::function<void()>> asks;
  if (!facts_->idle.contains(path)) asks.emplace_back([&] { idle = checkIdle(path); });
  if (!facts_->changes.contains(path)) asks.emplace_back([&] { changes = git::HasUncommittedChanges(path); });
  askSideBySide(asks);
  if (idle) facts_->idle.emplace(path, std::move(*idle));
  if (changes) facts_->changes.emplace(path, *changes);
}

std::string Manager::knownCommitOf(const std::string& branch) {
  if (branch.empty()) return "";
  if (facts_->folderStatus && facts_->folderStatus->ok() && (*facts_->folderStatus)->Branch == branch) {
    return (*facts_->folderStatus)->Commit;
  }
  if (facts_->worktrees && facts_->worktrees->ok()) {
    for (const git::Worktree& wt : (*facts_->worktrees)->Entries()) {
      if (wt.Branch == branch) return std::string(wt.Commit);
    }
  }
  return "";
}

void Manager::MarkWorktrees(const std::vector<WorktreeInfo>& worktrees, const std::string& branch,
                            const std::function<void(size_t, WorktreeMark)>& show) {
  const std::string branchCommit = knownCommitOf(branch);
  // One byte each: the tasks write their answers side by side, and vector<bool> would pack
  // neighbours' answers into one word that two threads then write at once.
  std::vector<char> changes(worktrees.size(), 0);
  std::vector<WorktreeMark> marks(worktrees.size(), WorktreeMark::Clean);
  RunInOrder(
      worktrees.size(),
      [&](size_t i) {
        const WorktreeInfo& wt = worktrees[i];
        changes[i] = git::HasUncommittedChanges(wt.Path);
        if (changes[i]) {
          marks[i] = WorktreeMark::Changes;
        } else if (branchCommit.empty() || wt.Commit != branchCommit) {
          errors::Result<int> diff = git::GetCommitCountDifference(wt.Path, branch);
          if (diff.ok() && *diff > 0) marks[i] = WorktreeMark::Ahead;
        }
      },
      [&](size_t i) {
        facts_->changes.emplace(worktrees[i].Path, changes[i]);
        show(i, marks[i]);
      });
}

errors::Status Manager::CheckCleanForRebase() {
  if (!facts_->folderStatus) facts_->folderStatus = git::GetTrackedStatus(folder_);
  // A status git could not give counts as clean; git's own refusal then says why. git's
  // rebase.autoStash is never used: its stash is put back after the rebase, conflicts
  // and all, under a rebase that still ends well.
  bool changed = facts_->folderStatus->ok() && (*facts_->folderStatus)->HasTrackedChanges;
  if (!changed) return {};
  return errors::WithKind(errors::ErrUncommittedChanges, folder_);
}

std::string Manager::worktreeRoot() {
  std::string root;
  if (facts_->worktrees && facts_->worktrees->ok()) {
    // The innermost: a session may lie inside the main worktree's folder.
    for (const git::Worktree& wt : (*facts_->worktrees)->Entries()) {
      if (wt.Path.size() > root.size() && platform::PathIsWithin(folder_, wt.Path)) root = std::string(wt.Path);
    }
  }
  return root.empty() ? folder_ : root;
}

errors::Status Manager::rebaseGuarded(const std::string& dir, const std::string& root, const std::string& revision,
                                      bool checkFirst) {
  if (!checkFirst) return rebaseOutcome(git::NewRebaseManager(dir).RebaseCommit(revision));
  errors::Result<git::RebaseFootprint> footprint = git::GetRebaseFootprint(root, revision, true);
  if (!footprint.ok()) return footprintFailed(footprint.error());
  if (errors::Status clear = nothingInTheWay(git::FootprintInTheWay(root, *footprint), root); !clear.ok()) {
    return clear;
  }
  // What an abort leaves that was not here before, the rebase wrote.
  std::set<std::string> before = git::ExistingUntracked(root, *footprint);
  return rebaseOutcome(git::NewRebaseManager(dir).RebaseCommit(
      revision, [&] { git::RemoveWrittenPaths(root, *footprint, before); }));
}

errors::Status Manager::CommitAndRebaseSession(const WorktreeInfo& target, const std::string& commitMessage) {
  if (errors::Status locked = lockRepository(); !locked.ok()) return locked;
  // An interrupt lets the git run in progress end; a rebase it stopped is aborted.
  platform::InterruptScope interrupts;
  // Usually known already: the command asked before it asked for the message.
  bool changed = HasUncommittedChanges(target.Path);
  const std::string root = worktreeRoot();
  facts_->forgetState();
  if (!changed) return errors::Error("no changes to commit in session");
  git::CommitManager commits = git::NewCommitManager(target.Path);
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

  // The branch of our own folder moves onto the session's new commit.
  return rebaseGuarded(folder_, root, *hash, true);
}

errors::Status Manager::RebaseSession(const WorktreeInfo& target) {
  if (errors::Status locked = lockRepository(); !locked.ok()) return locked;
  // The branch itself, whatever its name: never an option, a tag or a file.
  const std::string onto = "refs/heads/" + target.Branch;
  // A detached worktree has no branch; git's refusal of the rebase says so. At our own
  // commit the rebase changes no file, so nothing can be in its way.
  const std::string ownCommit =
      facts_->folderStatus && facts_->folderStatus->ok() ? (*facts_->folderStatus)->Commit : std::string();
  const bool check = !target.Branch.empty() && (ownCommit.empty() || target.Commit != ownCommit);
  const std::string root = worktreeRoot();
  facts_->forgetState();
  platform::InterruptScope interrupts;
  return rebaseGuarded(folder_, root, onto, check);
}

void Manager::ReadFanoutTargets(const std::vector<WorktreeInfo>& targets) {
  std::vector<std::string> branches;
  for (const WorktreeInfo& wt : targets) branches.push_back(wt.Branch);
  readRefs(branches);
}

void Manager::CheckFanoutTargets(const std::vector<WorktreeInfo>& targets, const std::string& branch,
                                 const std::function<void(size_t, const TargetCheck&)>& show) {
  const std::string sourceCommit = knownCommitOf(branch);
  // Without an answer from git no branch counts as the main one; the checks still run.
  errors::Result<std::string> mainBranch = MainBranch();
  const std::string main = mainBranch.ok() ? *mainBranch : std::string();
  std::vector<CheckedTarget> checks(targets.size());
  RunInOrder(
      targets.size(),
      [&](size_t i) {
        if (!main.empty() && targets[i].Branch == main) {
          checks[i].check.Outcome = TargetCheck::Verdict::MainBranch;
          return;
        }
        checks[i] = checkTarget(targets[i], branch, sourceCommit);
      },
      [&](size_t i) {
        if (facts_->refs && facts_->refs->ok()) {
          auto ref = (*facts_->refs)->find("refs/heads/" + targets[i].Branch);
          checks[i].check.HasUpstream = ref != (*facts_->refs)->end() && !ref->second.Upstream.empty();
        }
        if (checks[i].footprint) facts_->footprints.insert_or_assign(targets[i].Path, std::move(*checks[i].footprint));
        show(i, checks[i].check);
      });
}

errors::Status Manager::RebaseWorktree(const WorktreeInfo& target, const std::string& branch) {
  if (errors::Status locked = lockRepository(); !locked.ok()) return locked;
  facts_->forgetState();
  const std::string onto = "refs/heads/" + branch;
  auto known = facts_->footprints.find(target.Path);
  if (known == facts_->footprints.end()) {
    errors::Result<git::RebaseFootprint> footprint = git::GetRebaseFootprint(target.Path, onto, true);
    if (!footprint.ok()) return footprintFailed(footprint.error());
    known = facts_->footprints.emplace(target.Path, std::move(*footprint)).first;
  }
  const git::RebaseFootprint& footprint = known->second;
  // Looked at again on disk (no git run): the user may have made a file since the plan.
  if (errors::Status clear = nothingInTheWay(git::FootprintInTheWay(target.Path, footprint), target.Path);
      !clear.ok()) {
    return clear;
  }
  std::set<std::string> before = git::ExistingUntracked(target.Path, footprint);
  return git::NewRebaseManager(target.Path).RebaseCommit(
      onto, [&] { git::RemoveWrittenPaths(target.Path, footprint, before); });
}

errors::Result<bool> Manager::BranchHasCommits(const std::string& branch) {
  readRefs({});
  if (!facts_->refs->ok()) return facts_->refs->error();
  std::string baseRef;
  std::string main = mainBranchFrom(**facts_->refs, Config().Git.DefaultBranch, &baseRef);
  if (main.empty()) {
    const std::string& setting = Config().Git.DefaultBranch;
    std::string names = setting.empty() || setting == "main" || setting == "master" ? "" : setting + ", ";
    return errors::Error("no main branch to compare with: refs/remotes/origin/HEAD is not set, and none of the "
                         "branches " +
                         names + "main and master exists");
  }
  return git::NewBranchManager(folder_).HasCommitsOver(branch, baseRef);
}

errors::Result<std::optional<SessionInfo>> Manager::EnclosingSession() {
  errors::Result<std::vector<SessionInfo>> sessions = ListSessions();
  if (!sessions) return sessions.error();
  // The innermost: a session may lie inside the main worktree's folder.
  std::optional<SessionInfo> found;
  for (SessionInfo& s : *sessions) {
    if (!platform::PathIsWithin(folder_, s.Path)) continue;
    if (!found || s.Path.size() > found->Path.size()) found = std::move(s);
  }
  return found;
}

errors::Status Manager::PushBranch(const std::string& branch) { return git::NewBranchManager(folder_).Push(branch); }

}  // namespace session
