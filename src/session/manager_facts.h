// What the session manager's files share: the facts asked of git so far, and the helpers
// more than one of its jobs uses. Only the manager's own files include it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "errors/errors.h"
#include "git/branch.h"
#include "git/carry.h"
#include "git/footprint.h"
#include "git/repository.h"
#include "git/worktree.h"
#include "session/manager.h"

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
  // The work CreateSession carries: recorded in the folder's worktree whose top folder
  // and index file are these, and what it did with it.
  std::optional<git::Work> work;
  std::string workRoot, workIndexFile, workMessage;
  CarriedWork carried;
  std::optional<errors::Result<git::WorktreeList>> worktrees;
  // The folder's branch, commit and tracked changes (rebase), or its branch alone.
  std::optional<errors::Result<git::TrackedStatus>> folderStatus;
  std::optional<errors::Result<std::string>> currentBranch;
  std::map<std::string, errors::Status> idle;
  std::map<std::string, bool> changes;
  // The refs asked of for-each-ref: the main branch's candidates, fanout's targets. Kept
  // across steps: no step of a command changes them.
  std::optional<errors::Result<std::map<std::string, git::RefInfo>>> refs;
  // Every local and remote-tracking branch with its upstream and last commit's time, for
  // the states of sessions.
  std::optional<errors::Result<std::map<std::string, git::BranchRef>>> branchRefs;
  // What each fanout target's rebase touches, by folder, from its checks.
  std::map<std::string, git::RebaseFootprint> footprints;

  // What a step that changes the repository makes stale; the repository itself stays.
  void forgetState() {
    worktrees.reset();
    folderStatus.reset();
    currentBranch.reset();
    idle.clear();
    changes.clear();
    branchRefs.reset();
  }
};

// The untracked paths in `dir` that a rebase would overwrite, as an error.
errors::Status nothingInTheWay(const std::vector<std::string>& inTheWay, const std::string& dir);

errors::Error footprintFailed(const errors::Error& err);

// Deletes the branch `branchName` a create or checkout just made. A branch made away from
// HEAD (another base, a remote's branch, a pull request's head) counts as unmerged to
// git; it goes by force only while it is still where it was made (one reflog entry).
errors::Status deleteNewBranch(const git::BranchManager& branches, const std::string& branchName);

// Takes back what a create or checkout made after an interrupt or a failure: the worktree
// at `worktreePath` (when not empty; git removes only one that holds no changes, unless
// it `holdsCarriedWork`) and the branch `branchName` (when not empty and there; by force
// while it never moved). Gives why something could not be taken back; nothing when all
// went.
std::optional<errors::Error> takeBackMade(const std::string& mainPath, const std::string& worktreePath,
                                          const std::string& branchName, bool holdsCarriedWork);
// takeBackMade after an interrupt: "interrupted, nothing was created", or
// "interrupted, and " and why something could not be taken back.
errors::Error takeBackSession(const std::string& mainPath, const std::string& worktreePath,
                              const std::string& branchName, bool holdsCarriedWork);

// The main branch by the rule MainBranch tells, from the refs asked; empty when none.
// `baseRef` gets the ref a branch's own commits are counted against.
std::string mainBranchFrom(const std::map<std::string, git::RefInfo>& refs, const std::string& defaultBranch,
                           std::string* baseRef);

// Why no branch could be compared with: none of the names the main branch rule tries
// exists (`setting` is the git.default_branch setting).
errors::Error noMainBranch(const std::string& setting);

// Fails when a rebase, merge, cherry-pick, revert or am waits to be finished in the
// worktree at `path` (see Manager::CheckNoOperationInProgress). Read in `gitDir`, the
// worktree's own git folder, when it is known; git is asked where it is otherwise.
errors::Status checkIdle(const std::string& path, const std::string& gitDir);

}  // namespace session
