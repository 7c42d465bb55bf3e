// The session manager: the facts the session commands ask, each asked once per command,
// the repository's lock, and the free functions that find worktrees. Its jobs live
// beside it: manager_sessions.cpp, manager_rebase.cpp, manager_fanout.cpp, manager_pr.cpp.
#include "session/manager.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "git/branch.h"
#include "git/own_git_dir.h"
#include "git/repository.h"
#include "git/worktree.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/lock_file.h"
#include "session/manager_facts.h"
#include "session/removal.h"

namespace session {

namespace {

// How long a command waits for another tandrel to finish with the repository.
constexpr auto kLockPatience = std::chrono::seconds(10);
// Lies in the common git folder, so all worktrees of one repository meet at the same lock,
// whichever of them a command starts in.
constexpr std::string_view kLockFileName = "tandrel.lock";

// The folder a path argument stands for: "~" is the home folder, a relative path is
// taken from `currentDir`. Empty when "~" is given and there is no home folder.
std::string resolvePathArgument(const std::string& arg, const std::string& currentDir) {
  // Only a bare "~" or "~/" is expanded: with the home folder "/home/u", "~/wt" becomes
  // "/home/u/wt". A name such as "~old" falls through and is taken from `currentDir`.
  if (arg == "~" || arg.starts_with("~/")) {
    errors::Result<std::string> home = platform::HomeDir();
    if (!home) return "";
    return platform::CleanPath(*home + arg.substr(1));
  }
  if (platform::IsAbsPath(arg)) return platform::CleanPath(arg);
  return platform::JoinPath({currentDir, arg});
}

}  // namespace

// Chooses the main branch from refs already read, without running git: the branch origin/HEAD
// points at comes first, then the fallbacks. `baseRef` may be null; when it is given, it receives
// the full ref to compare with, and it stays untouched when the result is empty.
std::string mainBranchFrom(const std::map<std::string, git::RefInfo>& refs, const std::string& defaultBranch,
                           std::string* baseRef) {
  constexpr std::string_view kOrigin = "refs/remotes/origin/";
  auto originHead = refs.find(std::string(kOrigin) + "HEAD");
  // The target must be longer than the prefix, or the branch name would come out empty.
  // "refs/remotes/origin/trunk" gives "trunk", while `baseRef` keeps the remote ref, so no local
  // branch of that name is needed.
  if (originHead != refs.end() && originHead->second.Symref.size() > kOrigin.size() &&
      originHead->second.Symref.starts_with(kOrigin)) {
    if (baseRef != nullptr) *baseRef = originHead->second.Symref;
    return originHead->second.Symref.substr(kOrigin.size());
  }
  // The configured branch wins over main, and main over master. An unset setting is skipped, as it
  // would otherwise ask for "refs/heads/" alone.
  for (const std::string& name : {defaultBranch, std::string("main"), std::string("master")}) {
    if (!name.empty() && refs.contains("refs/heads/" + name)) {
      if (baseRef != nullptr) *baseRef = "refs/heads/" + name;
      return name;
    }
  }
  return "";
}

errors::Error noMainBranch(const std::string& setting) {
  // A setting of "trunk" yields "trunk, main and master"; main or master as the setting adds
  // nothing, so that neither is named twice.
  std::string names = setting.empty() || setting == "main" || setting == "master" ? "" : setting + ", ";
  return errors::Error("no main branch to compare with: refs/remotes/origin/HEAD is not set, and none of the branches " +
                       names + "main and master exists");
}

// Success means no unfinished git command. With a `gitDir` the answer comes from that folder; an
// empty one means the caller does not know it, and the question is asked by `path`. A check that
// fails is an error too, so a caller never takes "could not tell" for idle.
errors::Status checkIdle(const std::string& path, const std::string& gitDir) {
  errors::Result<git::Operation> waiting =
      gitDir.empty() ? git::GetOperationInProgress(path) : errors::Result<git::Operation>(git::OperationInGitDir(gitDir));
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

std::string WorktreeDisplayName(const WorktreeInfo& worktree) {
  if (!worktree.Branch.empty()) return worktree.Branch;
  return platform::BaseName(worktree.Path);
}

// Git allows no branch name that begins with "/", "." or "~", so these prefixes hide no branch
// from FindWorktree.
bool IsPathArgument(std::string_view arg) {
  // "/" counts on Windows too, where a rooted path without a drive is not absolute.
  return platform::IsAbsPath(arg) || arg.starts_with('/') || arg.starts_with('.') || arg.starts_with('~');
}

// An argument that is not a path is compared with branch names alone, and exactly. A path is tried
// as text against the whole list before it is resolved, so a textual match wins over a resolved
// one; within each pass the first worktree listed wins.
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
  // Without a home folder a "~" path stands for nothing, so the search ends instead of comparing
  // with an empty path.
  if (resolved.empty()) return std::nullopt;
  for (const WorktreeInfo& wt : worktrees) {
    if (platform::SamePath(platform::CleanPath(wt.Path), resolved)) return wt;
  }
  return std::nullopt;
}

// Any kind of .git entry makes the folder whole: a linked worktree has a file there, the main one
// usually a folder. A path where nothing is left is not half removed, but missing.
bool IsHalfRemoved(const std::string& path) {
  return platform::EntryAt(path) == platform::EntryType::Folder &&
         platform::EntryAt(platform::JoinPath({path, ".git"})) == platform::EntryType::None;
}

errors::Result<Manager> ManagerForWorkingFolder() {
  TRY_ASSIGN(std::string cwd, platform::CurrentDir());
  return Manager(std::move(cwd));
}

// The facts live behind a pointer, so their address survives a move of the manager and a Change
// that refers to them stays valid. A moved-from manager has no facts, and its methods that use
// them must not be called.
Manager::Manager(std::string folder) : folder_(std::move(folder)), facts_(std::make_unique<Facts>()) {}
Manager::~Manager() = default;
Manager::Manager(Manager&&) noexcept = default;
Manager& Manager::operator=(Manager&&) noexcept = default;

bool Manager::FolderIsWithin(const std::string& folder) const {
  errors::Result<std::string> here = platform::RealPath(folder_);
  errors::Result<std::string> there = platform::RealPath(folder);
  // Both paths are resolved before they are compared, so links do not hide that one lies in the
  // other. If either cannot be resolved, the answer is false.
  return here && there && platform::PathIsWithin(*here, *there);
}

std::vector<WorktreeInfo> Manager::OtherWorktrees(const std::vector<WorktreeInfo>& worktrees,
                                                  std::string_view skipBranch) const {
  std::vector<WorktreeInfo> others;
  for (const WorktreeInfo& wt : worktrees) {
    // Worktrees with a detached HEAD have no branch and are left out along with the manager's own
    // folder. An empty `skipBranch` skips nothing further.
    if (platform::SamePath(wt.Path, folder_) || wt.Branch.empty()) continue;
    if (!skipBranch.empty() && wt.Branch == skipBranch) continue;
    others.push_back(wt);
  }
  return others;
}

// Turns a failed git call into the error that explains it: outside a repository, or one git
// refuses to open. The access check runs only after a failure, and its answer is kept; once any
// call has succeeded, the folder cannot be the cause and `err` goes back as it came.
errors::Error Manager::firstError(errors::Error err) {
  if (facts_->repositoryKnown) return err;
  if (!facts_->access) facts_->access = git::CheckRepositoryAccess(folder_);
  switch (facts_->access->State) {
    case git::RepositoryAccess::Outside: return errors::WithKind(errors::ErrNotInRepository, folder_);
    case git::RepositoryAccess::Refused: return errors::WithKind(errors::ErrUnsafeRepository, facts_->access->Reason);
    case git::RepositoryAccess::Inside: break;
  }
  return err;
}

// Fills the cache on first use and hands out the facts themselves, so `worktrees` is set for the
// caller but may hold an error. A failure is kept like a success and is not asked again while it
// stays cached.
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
  // Set together with the path: RepoName() reads it without a test as soon as MainRepoPath() has
  // succeeded.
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

// The lock belongs to the manager, so further calls succeed at once and a command with several
// changes takes it a single time.
errors::Status Manager::lockRepository() {
  if (lock_) return {};
  errors::Result<std::string> common = commonGitDir();
  if (!common.ok()) return errors::Wrap(common.error(), "failed to lock the repository");
  const std::string path = platform::JoinPath({*common, kLockFileName});
  // Waits up to kLockPatience and ends in one of three ways: a lock, an error, or neither, which
  // means another process still holds the file. Its pid is named only when known, as 0 stands for
  // unknown.
  platform::LockAttempt attempt = platform::TakeLockFile(path, kLockPatience);
  if (attempt.Lock) {
    lock_ = std::make_unique<platform::LockFile>(std::move(*attempt.Lock));
    return {};
  }
  if (attempt.error) return errors::Wrap(*attempt.error, "failed to lock the repository");
  const std::string holder = attempt.HolderPid != 0 ? fmt::format(" (pid {})", attempt.HolderPid) : "";
  return errors::Error(fmt::format(
      "another tandrel{} is changing this repository; try again when it has finished, or remove {} if no tandrel runs",
      holder, path));
}

// Empties the source, so that forgetState() runs once for a change, however often it is moved.
Manager::Change::Change(Change&& other) noexcept : facts_(std::exchange(other.facts_, nullptr)) {}

// Runs on every way out of the changing scope, early error returns included. The repository's lock
// is not given back here; it stays with the manager.
Manager::Change::~Change() {
  if (facts_ != nullptr) facts_->forgetState();
}

// The lock comes first, so no Change exists without it. The Change points into this manager's
// facts and must not outlive them.
errors::Result<Manager::Change> Manager::beginChange() {
  TRY(lockRepository());
  return Change(*facts_);
}

errors::Result<std::string> Manager::RepoName() {
  TRY(MainRepoPath());
  return *facts_->repoName;
}

const config::Config& Manager::Config() {
  // A settings file that cannot be read leaves the defaults.
  if (!facts_->config) facts_->config = config::Load().config;
  return *facts_->config;
}

errors::Result<std::string> Manager::GetCurrentBranch() {
  if (facts_->currentBranch) return *facts_->currentBranch;
  // A status already read for the folder answers without another git run.
  if (facts_->folderStatus && facts_->folderStatus->ok()) return (*facts_->folderStatus)->Branch;
  // Also when the status run failed: git may still tell the branch (a bare repository).
  errors::Result<std::string> branch = git::GetCurrentBranch(folder_);
  if (branch.ok()) {
    facts_->repositoryKnown = true;
    facts_->currentBranch = branch;
  } else {
    // The explained error is cached too, so later calls repeat it without asking git.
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
    // Copies the texts, so the result does not depend on the cached list.
    worktrees.push_back({std::string(wt.Path), std::string(wt.Branch), std::string(wt.Commit)});
  }
  return worktrees;
}

errors::Result<std::vector<SessionInfo>> Manager::sessions(bool withDetached) {
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return firstError(facts.worktrees->error());
  TRY_ASSIGN(std::string repoName, RepoName());
  // An empty store is passed on as it is: a store folder that cannot be found does not fail the
  // listing.
  return SessionsFromWorktrees((*facts.worktrees)->Entries(), repoName, resolvedStore(), withDetached);
}

errors::Result<std::vector<SessionInfo>> Manager::ListSessions() { return sessions(false); }

errors::Result<std::vector<SessionInfo>> Manager::ListSessionsWithDetached() { return sessions(true); }

// Three outcomes: an error when the sessions cannot be listed, an empty optional when the
// manager's folder is not a session's, or the session.
errors::Result<std::optional<SessionInfo>> Manager::CurrentSession() {
  TRY_ASSIGN(std::vector<SessionInfo> sessions, ListSessions());
  for (SessionInfo& s : sessions) {
    if (platform::SamePath(s.Path, folder_)) return std::optional<SessionInfo>(std::move(s));
  }
  return std::optional<SessionInfo>();
}

// False also when the main worktree cannot be found, so false alone does not prove that `path` is
// a linked one.
bool Manager::IsMainWorktree(const std::string& path) {
  errors::Result<std::string> main = MainRepoPath();
  return main.ok() && platform::SamePath(platform::CleanPath(path), platform::CleanPath(*main));
}

// A failed listing and a path git does not list both give a default WorktreeLock; the caller
// cannot tell them apart.
WorktreeLock Manager::lockOf(const std::string& path) {
  const Facts& facts = listWorktrees();
  if (!facts.worktrees->ok()) return {};
  for (const git::Worktree& wt : (*facts.worktrees)->Entries()) {
    if (platform::SamePath(wt.Path, path)) return {wt.Locked, std::string(wt.LockReason)};
  }
  return {};
}

bool Manager::IsUnfinishedCreation(const std::string& path) { return IsAbandonedCreation(path, lockOf(path)); }

// Remembered by the path's exact text, so two spellings of one folder are asked separately.
bool Manager::HasUncommittedChanges(const std::string& path) {
  auto known = facts_->changes.find(path);
  if (known != facts_->changes.end()) return known->second;
  return facts_->changes[path] = git::HasUncommittedChanges(path);
}

errors::Status Manager::CheckNoOperationInProgress(const std::string& path) {
  auto known = facts_->idle.find(path);
  if (known != facts_->idle.end()) return known->second;
  return facts_->idle.emplace(path, checkIdle(path, ownGitDir(path))).first->second;
}


std::string Manager::resolvedStore() {
  errors::Result<std::string> store = StoreFolder();
  if (!store.ok()) return "";
  errors::Result<std::string> real = platform::RealPath(*store);
  return real.ok() ? *real : "";
}

// The first call settles which refs are known: later ones return at once, whatever branches they
// name. A caller that needs particular branches must therefore come before MainBranch(), which
// names none.
void Manager::readRefs(const std::vector<std::string>& branches) {
  if (facts_->refs) return;
  std::vector<std::string> refs = {"refs/remotes/origin/HEAD"};
  auto add = [&](const std::string& branch) {
    if (branch.empty()) return;
    std::string ref = "refs/heads/" + branch;
    // A default branch of "main" is asked for once: with no other branches the list is
    // origin/HEAD, main and master, three refs.
    if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(std::move(ref));
  };
  add(Config().Git.DefaultBranch);
  add("main");
  add("master");
  for (const std::string& branch : branches) add(branch);
  facts_->refs = git::ReadRefs(folder_, refs);
  if (facts_->refs->ok()) facts_->repositoryKnown = true;
}

// Success with an empty name means that no main branch was found; the caller has to test for it.
errors::Result<std::string> Manager::MainBranch() {
  readRefs({});
  if (!facts_->refs->ok()) return firstError(facts_->refs->error());
  return mainBranchFrom(**facts_->refs, Config().Git.DefaultBranch, nullptr);
}

// Looks only at facts already gathered and never runs git, so an empty result means "not known",
// not "no such branch".
std::string Manager::knownCommitOf(const std::string& branch) {
  // Detached worktrees have an empty branch as well, and would match an empty name.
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

// Uses the worktree list only if it was read before. Empty when the list is absent, nothing in it
// holds `path`, or the holder is bare; checkIdle() then asks by path.
std::string Manager::ownGitDir(const std::string& path) {
  if (!facts_->worktrees || !facts_->worktrees->ok()) return "";
  // The innermost: a session may lie inside the main worktree's folder.
  const git::Worktree* holder = nullptr;
  for (const git::Worktree& wt : (*facts_->worktrees)->Entries()) {
    // Of several folders that hold `path`, the longest is the deepest: "/repo/wt/a/src" lies in
    // "/repo" (5 characters) and in "/repo/wt/a" (10), and the second is taken.
    if (platform::PathIsWithin(path, wt.Path) && (holder == nullptr || wt.Path.size() > holder->Path.size())) {
      holder = &wt;
    }
  }
  if (holder == nullptr || holder->Bare) return "";
  return git::ReadOwnGitDir(std::string(holder->Path));
}

std::string Manager::worktreeRoot() {
  std::string root;
  if (facts_->worktrees && facts_->worktrees->ok()) {
    // The innermost: a session may lie inside the main worktree's folder.
    for (const git::Worktree& wt : (*facts_->worktrees)->Entries()) {
      if (wt.Path.size() > root.size() && platform::PathIsWithin(folder_, wt.Path)) root = std::string(wt.Path);
    }
  }
  // Falls back to the manager's folder when the list was not read or holds no match, so the result
  // may be a subfolder of the worktree.
  return root.empty() ? folder_ : root;
}

}  // namespace session
