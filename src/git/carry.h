// Carrying a worktree's uncommitted work into another worktree: the work is written as a
// stash-shaped commit through temporary index files, so the worktree it comes from (its
// files, its index and the stash list) is left exactly as it was.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace git {

// The commit `name` (a branch, a tag, a commit id, "HEAD~2", ...) names in `dir`; an
// error when git resolves it to no commit. The name never reaches git as an option.
errors::Result<std::string> ResolveCommit(const std::string& dir, const std::string& name);

// The first path of `dir`'s index that has a conflict (unmerged entries); empty when none.
errors::Result<std::string> FirstConflictedPath(const std::string& dir);

// A worktree's uncommitted work, as `git stash` records it: a commit whose tree is the
// tracked files as they are on disk, whose parents are HEAD, a commit of the index, and,
// when there are untracked files, a commit of those alone. `git stash apply --index
// <Commit>` brings it back in any worktree of the repository. Ignored files are not part
// of it.
struct Work {
  std::string Head;       // the commit the work was made on
  // The trees of the index, of the tracked files on disk and of the untracked files
  // (empty when none), one after another: equal for equal work.
  std::string Trees;
  std::string Commit;     // the stash-shaped commit; empty when there is no work
  std::string Index;      // the index's commit (the second parent)
  std::string Untracked;  // the untracked files' commit; empty when there are none
};

// Records the uncommitted work of the worktree whose top folder is `root` and whose
// index file is `indexFile`, without writing to that index, the worktree or any ref.
// The commits' messages are git's own ("On <branch>: <message>", "index on <branch>: …"),
// `branch` empty when HEAD is detached. Temporary index files are made beside
// `indexFile` and removed again.
errors::Result<Work> RecordWork(const std::string& root, const std::string& indexFile, const std::string& branch,
                                const std::string& message);

// The Trees of the work RecordWork would record now, with no commit made: to tell
// whether the work changed since it was recorded.
errors::Result<std::string> WorkTrees(const std::string& root, const std::string& indexFile);

// The index file of the worktree at `dir`, absolute.
errors::Result<std::string> IndexFile(const std::string& dir);
// The top folder of the worktree that holds `dir`.
errors::Result<std::string> TopLevel(const std::string& dir);

// Puts `work` in place in the worktree at `dir`, staged changes staged and untracked
// files untracked. It is merged as `git stash apply --index` merges, so `dir` may be on
// another commit than the work's. A failure may leave `dir` half changed.
errors::Status ApplyWork(const std::string& dir, const Work& work);

// Files that may stand in the way of applying `work` on `base`: those the work changes
// (staged, unstaged or untracked) that `base` also changed since the work's commit.
// With a failed ApplyWork in `dir`, the files git left in conflict there come first.
std::vector<std::string> CollidingPaths(const std::string& dir, const Work& work, const std::string& base);

// Adds `work` to the stash list of `dir`'s repository, as `git stash` would have, with
// `message` as its entry's text.
errors::Status StoreWork(const std::string& dir, const Work& work, const std::string& message);
// Clears the uncommitted work of the worktree at `root` (its top folder): tracked files
// and the index back to HEAD, untracked files removed; ignored files stay.
errors::Status ClearWork(const std::string& root);

}  // namespace git
