// The session manager, the commands' one door to the repository: it lists, creates,
// opens, removes and rebases sessions, tells the state of worktrees, and runs every git
// step a command takes. Each fact is asked of git once for the command that made the
// manager, and only when the command uses it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "errors/errors.h"
#include "session/repo_setup.h"
#include "session/remote_checkout.h"
#include "session/status.h"
#include "session/store.h"

namespace platform {
class LockFile;
}

namespace session {

// A program that keeps a session from being removed: it stands in the session's folder
// or holds a file open there.
struct RunningProcess {
  std::string Program;
  int Pid = 0;

  bool operator==(const RunningProcess&) const = default;
};

// What removing a session kept of the user's work, so that the command can tell how to
// get it back, and why the removal stopped if it did.
struct SessionRemoval {
  // The stash entry holding the worktree's uncommitted work; empty when there was none.
  std::string StashCommit;
  // The removal stopped after the work was stashed, and the stash entry `PutBackFrom`
  // was applied to the session again and dropped (StashCommit is then empty).
  std::string PutBackFrom;
  // Programs running in the session, which kept it (error is set too).
  std::vector<RunningProcess> Running;
  // The last commit of a branch deleted by force because git counted it unmerged; empty
  // when the branch stays or went as merged.
  std::string DeletedBranchCommit;
  // Where the files an earlier, interrupted removal left in the session's folder went
  // (the trash); empty when the folder was whole or gone.
  std::string TrashFolder;
  // Why the removal stopped. A stash made before the failure is reported all the same.
  std::optional<errors::Error> error;
  // An interrupt came while the removal ran; the caller starts nothing more.
  bool Interrupted = false;
  // The step before removal (see Manager::SetBeforeRemoval) failed; error says how.
  bool StoppedBeforeRemoval = false;
  bool ok() const { return !error.has_value(); }
};

// Whether the worktree folder at `path` was left halfway by a removal that was killed:
// the folder is there, but its .git file is gone, so git no longer takes it for a
// worktree. Cleanup finishes such a removal.
bool IsHalfRemoved(const std::string& path);

// The repository's post-checkout hook failed in a session the manager just made. git
// keeps such a worktree whole, on its branch, and so does the manager.
struct HookFailure {
  std::string Status;  // "exit status <n>"
  std::string Output;  // what git and the hook printed
};

struct WorktreeLock;
struct FinishedSession;

// What a new session takes along of the uncommitted work of the manager's folder.
enum class CarryWork {
  Nothing,
  Copy,  // the same work in the session; the folder keeps it as it was
  Move,  // the same, then saved as a stash and cleared from the folder
};

struct CreateOptions {
  // The commit the session's branch starts at (see ResolveBase); HEAD of the manager's
  // folder when empty.
  std::string Base;
  std::string BaseName;  // the base as the user named it, for messages
  CarryWork Carry = CarryWork::Nothing;
};

// What CreateSession carried, for the command to tell.
struct CarriedWork {
  bool Carried = false;     // there was work to carry, and the session has it
  std::string From;         // the folder's branch, or its folder's name when detached
  std::string StashCommit;  // Move: the stash entry that holds the work, once saved
  // Move: why the folder could not be cleared after the work was saved, or the work put
  // back after an interrupt; the session and the stash both hold the work then.
  std::optional<errors::Error> MoveError;
};

// One worktree of the repository, a session or not.
struct WorktreeInfo {
  std::string Path;
  std::string Branch;  // empty when detached
  std::string Commit;  // HEAD's commit; empty when git named none

  bool operator==(const WorktreeInfo&) const = default;
};

// The worktree's branch, or the last element of its folder when it is detached.
std::string WorktreeDisplayName(const WorktreeInfo& worktree);

// Whether a command argument names a worktree by its folder: it is absolute or starts
// with "." or "~". Anything else names a branch.
bool IsPathArgument(std::string_view arg);

// The worktree an argument names. A branch matches exactly. A path matches a folder
// that is the same text or ends with it; failing that, the folder the path resolves
// to: "~" is the home folder, a relative path is taken from `currentDir`. Nothing when
// no worktree matches (or "~" is given without a home folder).
std::optional<WorktreeInfo> FindWorktree(const std::vector<WorktreeInfo>& worktrees, const std::string& arg,
                                         const std::string& currentDir);

// How a worktree that rebase offers stands against the current branch.
enum class WorktreeMark {
  Clean,    // nothing new
  Changes,  // uncommitted changes
  Ahead,    // commits the current branch lacks (more than it lacks of the current branch)
};

// What fanout's safety checks found in one target, made in this order; the first that
// does not pass decides.
struct TargetCheck {
  enum class Verdict {
    MainBranch,   // the repository's main branch, which fanout never rebases
    Busy,         // a git command waits to be finished there (error says which)
    Changes,      // uncommitted changes
    CheckFailed,  // a check could not be made (error says why)
    InTheWay,     // untracked files the rebase would overwrite (Untracked)
    Ready,        // rebased when Behind is more than 0, else up to date
  };
  Verdict Outcome = Verdict::Ready;
  std::optional<errors::Error> error;
  int Behind = 0;             // the source's commits it lacks
  int Own = 0;                // its own commits, which the source lacks
  bool HasUpstream = false;   // its branch has an upstream, so its commits may be pushed
  std::vector<std::string> Untracked;
};

class Manager {
 public:
  // Nothing is asked of git yet.
  explicit Manager(std::string folder);
  ~Manager();
  Manager(Manager&&) noexcept;
  Manager& operator=(Manager&&) noexcept;

  // The folder the command runs in.
  const std::string& Folder() const { return folder_; }
  // Whether the manager's folder is `folder` or lies inside it, links resolved (false
  // when either cannot be resolved). Asked before `folder` is removed, as the shell
  // would be left standing in a folder that is gone.
  bool FolderIsWithin(const std::string& folder) const;
  // The worktrees of `worktrees` that a command may move: not the manager's folder, on
  // a branch, and that branch not `skipBranch` (empty: no branch is skipped).
  std::vector<WorktreeInfo> OtherWorktrees(const std::vector<WorktreeInfo>& worktrees,
                                           std::string_view skipBranch = {}) const;

  // --- Facts, asked of git once each. A command's first question fails with
  // ErrNotInRepository when git finds no repository around the folder.

  // The repository's main folder: the first entry of the worktree list, the main
  // worktree, or the repository itself when it is bare.
  errors::Result<std::string> MainRepoPath();
  // The repository's name in the worktree store (RepositoryName of its main folder).
  errors::Result<std::string> RepoName();
  // The settings file's record; the defaults when it cannot be read.
  const config::Config& Config();
  // The branch of the manager's folder (empty when detached); the error is git's reason.
  errors::Result<std::string> GetCurrentBranch();
  // Every worktree of the repository in git's order. The error reads "failed to list
  // worktrees: <git's reason>".
  errors::Result<std::vector<WorktreeInfo>> Worktrees();
  // The main session, then this repository's sessions.
  errors::Result<std::vector<SessionInfo>> ListSessions();
  // The same with the worktrees whose HEAD is detached, their Branch empty: a rebase
  // that stopped detaches HEAD, and the list still shows such a session.
  errors::Result<std::vector<SessionInfo>> ListSessionsWithDetached();
  // The session whose folder is the manager's folder; nothing when it is in none (a
  // subfolder of a session is not the session). The error is ListSessions'.
  errors::Result<std::optional<SessionInfo>> CurrentSession();
  // Whether the worktree at `path` was left locked by a `git worktree add` that never
  // ended (killed while it checked out files) and no program works in it now.
  bool IsUnfinishedCreation(const std::string& path);
  // Whether `path` is the repository's main worktree, which git never removes.
  bool IsMainWorktree(const std::string& path);
  // Whether the worktree at `path` has uncommitted changes of any kind (false when git
  // cannot tell).
  bool HasUncommittedChanges(const std::string& path);
  // Fails when a rebase, merge, cherry-pick, revert or am waits to be finished in the
  // worktree at `path`, with a text naming the folder and git's commands for it.
  errors::Status CheckNoOperationInProgress(const std::string& path);

  // --- The state of sessions, as the list shows it.

  // The state of each of `sessions`, read side by side: one for-each-ref run for every
  // branch's upstream and last commit first, then per session one status run and one
  // count of commits against the main branch, at most kMaxThreads at once. `onEach`
  // gets each session's state with its place in `sessions` as soon as it is read: from
  // the reading threads, one call at a time, in no set order. Returns once every state
  // is in, or once `stop` is requested and the reads under way have ended (the states
  // not read by then are not delivered); meanwhile no other thread may use the manager.
  // Fails before any call when the refs cannot be read.
  errors::Status SessionStatuses(const std::vector<SessionInfo>& sessions,
                                 const std::function<void(size_t, SessionStatus)>& onEach,
                                 std::stop_token stop = {});
  // The same, every state in the order of `sessions`.
  errors::Result<std::vector<SessionStatus>> SessionStatuses(const std::vector<SessionInfo>& sessions);

  // --- Sessions.

  // Makes the branch (the prefix and the description's slug) at HEAD of the manager's
  // folder, or at `options.Base`, and the session's worktree on it, carrying the folder's
  // uncommitted work there as `options.Carry` asks. Gives the session it made. Work that
  // cannot be carried (a conflict, a git command left halfway, files the base changed too)
  // is refused before anything is made, or everything made is taken back.
  errors::Result<SessionInfo> CreateSession(const std::string& description, const CreateOptions& options = {});
  // The commit `name` names, for CreateOptions::Base; an error when git resolves it to
  // none. The name only ever reaches git as a revision.
  errors::Result<std::string> ResolveBase(const std::string& name);
  // After CreateSession: what it carried. A Move that failed after the work was saved
  // names the stash that holds it.
  const CarriedWork& Carried() const;
  // Makes a session's worktree on the existing local branch `branchName`. A branch that a
  // worktree has checked out already gives ErrAlreadyOnBranch when it is the manager's
  // folder, else ErrBranchCheckedOut.
  errors::Result<SessionInfo> CheckoutSession(const std::string& branchName);
  // Where the branch `name` stands on the remotes' remote-tracking branches (never
  // fetched): under <remote>/<rest> when `name` is that, else under the same name. Asked
  // once no local branch `name` was found.
  errors::Result<RemoteBranchLookup> FindRemoteBranch(const std::string& name);
  // Makes a session on the branch FindRemoteBranch found on one remote: a new local
  // branch that tracks it, or the local branch of that name when it is at the same commit
  // (refused, naming both commits, when it is not).
  errors::Result<RemoteSession> CheckoutRemoteBranch(const RemoteBranchLookup& found);
  // Fetches the pull request's head from the remote that holds its repository (else
  // origin) into a local branch named after its head branch (pr-<n>-<head branch> when
  // another branch has that name) that pushes to the head branch, and makes its session.
  // A branch made for the same pull request before is opened again. `branch` gets the
  // local branch's name once it is chosen; `madeBranch` whether this call made it.
  errors::Result<SessionInfo> CheckoutPullRequest(const PullRequest& pr, std::string& branch, bool& madeBranch);
  // Where the commits of a local branch CheckoutPullRequest made go; nothing for any
  // other branch.
  errors::Result<std::optional<PullRequestBranch>> PullRequestOf(const std::string& branch);
  // Pushes the local branch to the pull request's head branch.
  errors::Status PushPullRequestBranch(const std::string& branch, const PullRequestBranch& pr);
  // The local branches, then the remote-tracking ones as <remote>/<branch>.
  errors::Result<std::vector<std::string>> BranchNames();
  // After CreateSession or CheckoutSession made a session: how the repository's
  // post-checkout hook failed there, when it did. The session stays all the same.
  const std::optional<HookFailure>& CheckoutHookFailure() const;
  // Saves the worktree's uncommitted work in a stash, removes the worktree by force and,
  // when asked to, deletes the branch (by force when git counts it unmerged). Nothing
  // is removed when the work could not be saved, or when something would be lost that
  // no stash holds: a submodule's unpushed commits or changes, a program running there.
  // A worktree that a `git worktree add` never finished is unlocked and removed. Runs in
  // the main folder, as the manager's own folder may be the session that goes. An
  // interrupt never stops git's removal halfway; a removal an earlier run left halfway is
  // finished, what was left of the folder moved to the trash.
  SessionRemoval RemoveSession(const std::string& sessionPath, bool deleteBranch, const std::string& branchName);
  // A step RemoveSession takes in a session's folder once it found the session
  // removable, before anything is saved or removed: the session's teardown commands. Its
  // error stops the removal with nothing removed. Not taken for a worktree a create
  // never finished, or a folder an earlier removal left halfway.
  using BeforeRemovalStep = std::function<errors::Status(const SessionInfo& session)>;
  void SetBeforeRemoval(BeforeRemovalStep step) { beforeRemoval_ = std::move(step); }
  // The sessions whose work is finished (finished.h), in list order, each with its first
  // reason; sessions with no commits of their own among them, as Empty. Never the main
  // worktree, a detached session, or one on the main branch. Costs a few git runs for
  // all, one for each branch not plainly merged (a few more when its merge into main
  // conflicts), and one for each finished session's uncommitted work.
  errors::Result<std::vector<FinishedSession>> FindFinishedSessions();
  // Makes the main branch (see MainBranch) the branch of the manager's folder; gives the
  // one it switched to. The word is only ever taken as a branch.
  errors::Result<std::string> SwitchToMainBranch();
  // The repository's main branch, by one rule: the branch refs/remotes/origin/HEAD names
  // when it is set, else the git.default_branch setting when that branch exists, else
  // main, else master when it exists. Empty when none of them is. Asked of git once (see
  // ReadFanoutTargets); the error is git's reason.
  errors::Result<std::string> MainBranch();

  // --- A new session's setup, from the repository's own files.

  // Reads .tandrel.yaml, .worktreeinclude and .tandrel.local.yaml at the root of the main
  // worktree (Present is false, and no git run made, when none is there). The error is
  // the first bad file's: "<file>:<line>:<column>: <reason>".
  errors::Result<RepoSetup> LoadRepoSetup();
  // Copies into the session at `sessionPath` what git reports as ignored in the main
  // worktree and a pattern of `setup.Copy` matches: files copy-on-write where the file
  // system can, links as links, folders whole; nothing already in the session is
  // replaced. `progress` (may be empty) hears of each file copied. Stops at an interrupt.
  CopyResult CopyIgnoredFiles(const RepoSetup& setup, const std::string& sessionPath,
                              const CopyProgressFn& progress);
  // Takes back a session just made, after an interrupt: what `copied` made there, the
  // worktree, and, when `deleteBranch`, its branch. Gives "interrupted, nothing was
  // created", or why something could not be taken back.
  errors::Error TakeBackNewSession(const SessionInfo& made, bool deleteBranch, const CopyResult& copied);

  // --- Rebase: the current branch onto another worktree's.

  // Asks at once what rebase needs of its own folder and the repository: the branch,
  // its commit and changes, a command left halfway there, and the worktree list.
  void ReadRebaseSource();
  // Asks at once what rebase needs of its target: a command left halfway there, and
  // its uncommitted changes.
  void ReadRebaseTarget(const std::string& path);
  // The marks of `worktrees` against `branch`, asked side by side; `show` gets each, in
  // order, on the calling thread.
  void MarkWorktrees(const std::vector<WorktreeInfo>& worktrees, const std::string& branch,
                     const std::function<void(size_t, WorktreeMark)>& show);
  // Refuses, before anything is committed, when the branch of the manager's folder has
  // changes to tracked files (whatever rebase.autoStash says: tandrel's rebases never
  // stash): ErrUncommittedChanges with the folder.
  errors::Status CheckCleanForRebase();
  // Commits the target's changes and rebases the manager's branch onto that commit.
  errors::Status CommitAndRebaseSession(const WorktreeInfo& target, const std::string& commitMessage);
  // Rebases the manager's branch onto the target's branch.
  errors::Status RebaseSession(const WorktreeInfo& target);

  // --- Fanout: every other worktree's branch onto the current one.

  // Asks, in one run, what fanout needs of the refs: the main branch and the targets'
  // upstreams.
  void ReadFanoutTargets(const std::vector<WorktreeInfo>& targets);

  // The safety checks of each target against the local branch `branch`, made side by
  // side; `show` gets each outcome, in order, on the calling thread.
  void CheckFanoutTargets(const std::vector<WorktreeInfo>& targets, const std::string& branch,
                          const std::function<void(size_t, const TargetCheck&)>& show);
  // Rebases the target's branch onto the local branch `branch`. A rebase that stops
  // halfway is aborted, and what it wrote that was not there before is removed; a
  // conflict is an error of the kind ErrRebaseConflict.
  errors::Status RebaseWorktree(const WorktreeInfo& target, const std::string& branch);

  // --- Pull requests.

  // Whether the local branch `branch` has commits that the main branch lacks (the
  // remote's when refs/remotes/origin/HEAD names it).
  errors::Result<bool> BranchHasCommits(const std::string& branch);
  // The session whose folder holds the manager's folder (a subfolder of a session is in
  // it); nothing when it is in none. The error is ListSessions'.
  errors::Result<std::optional<SessionInfo>> EnclosingSession();
  // Pushes the local branch to origin, git's progress on the terminal.
  errors::Status PushBranch(const std::string& branch);

 private:
  // The answers git gave so far (kept out of this header, so that commands never see
  // git's own types).
  struct Facts;

  // The error of a git run made before any other succeeded: ErrNotInRepository when git
  // finds no repository around the folder, else `err` itself.
  errors::Error firstError(errors::Error err);
  // RemoveSession's steps, under the interrupt scope it opens.
  SessionRemoval removeSessionSteps(const std::string& sessionPath, bool deleteBranch, const std::string& branchName);
  // The lock git keeps on the worktree at `path`, from the worktree list.
  WorktreeLock lockOf(const std::string& path);
  // Takes the repository's lock for the rest of the manager's life, before the first
  // step that changes the repository: one tandrel at a time changes a repository. Waits
  // a while for another holder; then fails naming it.
  errors::Status lockRepository();
  // A step that changes the repository, from its start to its end. While it lasts, the
  // facts asked before it stay as they were (the step reads the state it found); when it
  // ends, whatever the repository's change made stale is forgotten.
  class Change {
   public:
    explicit Change(Facts& facts) : facts_(&facts) {}
    Change(Change&& other) noexcept;
    Change& operator=(Change&&) = delete;
    ~Change();

   private:
    Facts* facts_;
  };
  // Begins a step that changes the repository: takes the repository's lock (see
  // lockRepository) first. The error is the lock's.
  errors::Result<Change> beginChange();
  // The repository's common git folder, where the lock lives.
  errors::Result<std::string> commonGitDir();
  // Removes the session's folder and git's record of it (RemoveSession's removal step).
  errors::Status removeWorktreeFolder(const std::string& mainPath, const std::string& sessionPath,
                                      SessionRemoval& removal);
  // ListSessions, with the detached worktrees or without them.
  errors::Result<std::vector<SessionInfo>> sessions(bool withDetached);
  // The worktree list, asked once; nothing when git failed (see Worktrees for why).
  const Facts& listWorktrees();
  // The commit the local branch `branch` is at, as far as the facts asked tell; empty
  // when they do not.
  std::string knownCommitOf(const std::string& branch);
  errors::Result<std::string> prepareSessionFolder(const std::string& sessionName);
  // The store with its links resolved, as git records the folders added there; empty
  // when it is not there yet (or there is no home folder).
  std::string resolvedStore();
  // The repository's folder in the store for a new session (ChooseRepositoryFolder).
  errors::Result<std::string> repositoryFolder();
  // ErrBranchCheckedOut when a worktree has the branch checked out.
  errors::Status checkNotCheckedOut(const std::string& branchName);
  // Carrying work (manager_carry.cpp): records the folder's work before anything is made,
  // refusing what cannot be carried (`branch`: the folder's, empty when detached); puts it
  // in the new session at `path`, whose branch starts at `base`; and for a move saves it
  // as a stash and clears it from the folder.
  errors::Status recordWorkToCarry(const std::string& sessionName, CarryWork carry, const std::string& branch);
  errors::Status carryWorkInto(const std::string& path, const std::string& base, const std::string& baseName);
  errors::Status moveWorkOut();
  // Adds the session's worktree, noting a failed post-checkout hook.
  errors::Status addWorktree(const std::string& mainPath, const std::string& path, const std::string& branchName);
  // The same on a new branch made at the remote-tracking ref `startRef` and tracking it.
  errors::Status addTrackingWorktree(const std::string& mainPath, const std::string& path,
                                     const std::string& branchName, const std::string& startRef);
  // The worktree folder that holds the manager's folder, from the list when it was read;
  // the folder itself otherwise.
  std::string worktreeRoot();
  // The own git folder of the listed worktree that holds `path`, read from its .git (no
  // git run); empty when the list was not read, names no such worktree, or git alone
  // can tell (see git::ReadOwnGitDir).
  std::string ownGitDir(const std::string& path);
  // Rebases HEAD of the worktree at `root` onto `revision`, run in `dir` (the worktree or
  // a folder in it), after checking that nothing untracked is in its way (`checkFirst`);
  // after an abort, removes what the rebase wrote that was not there before.
  errors::Status rebaseGuarded(const std::string& dir, const std::string& root, const std::string& revision,
                               bool checkFirst);
  // The refs fanout and pr ask for, in one run; `branches` adds those local branches.
  void readRefs(const std::vector<std::string>& branches);

  std::string folder_;
  std::unique_ptr<Facts> facts_;
  std::unique_ptr<platform::LockFile> lock_;
  BeforeRemovalStep beforeRemoval_;
};

inline Manager NewManager(const std::string& folder) { return Manager(folder); }

// The manager for the process's working folder (no git run yet); the error when the
// folder cannot be read.
errors::Result<Manager> ManagerForWorkingFolder();

}  // namespace session
