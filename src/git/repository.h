// Questions about the repository a folder belongs to; each call runs git again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"

namespace git {

// The folder of the repository's main worktree, also from a linked worktree. A relative
// common folder gives a relative answer (relative to `dir`); see ResolveMainRepoPath.
// One run answers it wherever git prints the common folder and the toplevel on a line each.
errors::Result<std::string> GetMainRepoPath(const std::string& dir);
// GetMainRepoPath made absolute against `dir` when git answered relatively, so that its
// last element names the repository (from a subfolder git answers "../../.git").
errors::Result<std::string> ResolveMainRepoPath(const std::string& dir);
bool IsGitRepository(const std::string& dir);
// The repository's common git folder (the main worktree's .git folder, or a bare
// repository's own), made absolute against `dir` when git answers relatively.
errors::Result<std::string> GetCommonDir(const std::string& dir);

// How git stands to the folder, asked when a git run there failed before any succeeded.
struct RepositoryAccess {
  enum { Inside, Outside, Refused } State = Inside;
  // Refused: git's message, with its hint naming the safe.directory setting.
  std::string Reason;
};
// Whether there is a repository around `dir` (Outside when git finds none and the folder
// holds no .git), and whether git refuses to work in it because another user owns it and
// safe.directory does not name it (Refused). Told apart by git's answers with and without
// safe.directory letting it into every folder, never by its words. Inside when git is
// there and willing, so the failure had another reason, and when no git is on PATH to
// answer.
RepositoryAccess CheckRepositoryAccess(const std::string& dir);
// The branch checked out in `dir`; empty when HEAD is detached.
errors::Result<std::string> GetCurrentBranch(const std::string& dir);
// Changes of any kind in `dir`: tracked files edited or staged, or untracked files (as
// status.showUntrackedFiles shows them). A failed run is false.
bool HasUncommittedChanges(const std::string& dir);

// What one status run tells of a worktree: its branch and commit, and whether tracked
// files changed (staged or not), which git refuses to rebase over. Untracked files and
// submodules are not counted, as git does not count them.
struct TrackedStatus {
  std::string Branch;  // empty when HEAD is detached
  std::string Commit;  // HEAD's commit; empty on a branch without commits yet
  bool HasTrackedChanges = false;

  bool operator==(const TrackedStatus&) const = default;
};
errors::Result<TrackedStatus> GetTrackedStatus(const std::string& dir);
// Reads "status --porcelain=v2 -z --branch". `detachedOrNamedSo` is set when git's head
// line says "(detached)", which a branch of that very name would print too.
TrackedStatus ParseTrackedStatus(std::string_view output, bool& detachedOrNamedSo);

// The commits of the local branch `baseBranch` that HEAD in `worktreePath` lacks, and
// HEAD's own commits that the branch lacks; both counted by one run.
struct CommitCounts {
  int Behind = 0;
  int Own = 0;
};
errors::Result<CommitCounts> GetCommitCounts(const std::string& worktreePath, const std::string& baseBranch);
// The same against `baseRef`, a full ref name (refs/remotes/origin/main, say).
errors::Result<CommitCounts> GetCommitCountsAgainst(const std::string& worktreePath, const std::string& baseRef);
// GetCommitCounts' own commits minus those it is behind.
errors::Result<int> GetCommitCountDifference(const std::string& worktreePath, const std::string& baseBranch);

// A git command that stopped halfway in a worktree and waits to be finished or undone.
enum class Operation { None, Rebase, Merge, CherryPick, Revert, Am };

// git's own command word for the operation: "rebase", "merge", "cherry-pick", "revert", "am".
std::string_view OperationCommand(Operation op);

// The operation waiting in the worktree at `dir`. Told by the state git keeps while it
// waits (the paths git names for it), never by git's messages, which may be translated.
errors::Result<Operation> GetOperationInProgress(const std::string& dir);

// Whether the index in `dir` holds unmerged entries: a conflict waits to be resolved.
errors::Result<bool> HasUnmergedEntries(const std::string& dir);

// The untracked paths in the worktree at `dir` that rebasing HEAD onto `revision` there
// would overwrite or remove: the checkout of the revision, or a commit it replays, writes
// a file at the path (or a folder over it) and HEAD has none. git replaces ignored files
// (a local.env) without a word, so they are found before, not after. Folders are joined
// with "/". See footprint.h.
errors::Result<std::vector<std::string>> UntrackedInTheWay(const std::string& dir, const std::string& revision);

// The paths that "rev-parse --git-path <name>..." printed for `names`, in that order; each
// ends with its name, so a line break inside a folder's name does not split one. Empty
// when the output does not fit the names.
std::vector<std::string> ParseGitPaths(std::string_view output, const std::vector<std::string_view>& names);

// One entry of "diff-tree -z --name-status": its status letter and path.
struct TreeChange {
  char Status = 0;
  std::string Path;

  bool operator==(const TreeChange&) const = default;
};
std::vector<TreeChange> ParseNameStatus(std::string_view output);

}  // namespace git
