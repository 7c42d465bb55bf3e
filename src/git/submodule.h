// The work a worktree's submodules hold that exists nowhere else: a linked worktree keeps
// its submodules' repositories in its own git folder, so they go when the worktree goes.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace git {

// One checked-out submodule with work that would be lost with it.
struct SubmoduleWork {
  std::string Path;    // relative to the worktree ("lib/inner" for a submodule of lib)
  std::string Folder;  // where it is checked out
  // Abbreviated ids of commits of HEAD or its branches on none of its remote-tracking
  // branches, newest first, at most kMaxCommitsShown; `MoreCommits` when there are more.
  std::vector<std::string> Commits;
  bool MoreCommits = false;
  // Some of those commits are on HEAD and on no branch of it (a detached HEAD).
  bool CommitsOnHeadOnly = false;
  // The remote to push to: its first, or "origin" when it has none.
  std::string Remote;
  // Uncommitted changes or untracked files in it, which no stash of the worktree saves.
  bool Changes = false;
};

constexpr size_t kMaxCommitsShown = 5;

// The submodules among `paths` (gitlinks of the worktree `dir`) that are checked out and
// hold unpushed commits or uncommitted changes, and so on down their own submodules.
// Looks at each submodule itself, never at the worktree's status, which settings such
// as diff.ignoreSubmodules can silence.
errors::Result<std::vector<SubmoduleWork>> SubmodulesWithWork(const std::string& dir,
                                                              const std::vector<std::string>& paths);

}  // namespace git
