// Creating, deleting, testing and reading branches in one folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"

namespace git {

// What for-each-ref tells of one ref: the ref a symbolic ref points at, and the upstream
// of a branch; each empty when there is none.
struct RefInfo {
  std::string Symref;
  std::string Upstream;

  bool operator==(const RefInfo&) const = default;
};

// The refs among `refs` (full names) that exist in the repository of `dir`, asked in one
// run; a name that is no ref is left out.
errors::Result<std::map<std::string, RefInfo>> ReadRefs(const std::string& dir, const std::vector<std::string>& refs);
// Reads "for-each-ref --format=%(refname)%00%(symref)%00%(upstream)": one ref a line.
std::map<std::string, RefInfo> ParseRefs(std::string_view output);

// What the session list needs of one local or remote-tracking branch.
struct BranchRef {
  std::string Symref;         // the ref a symbolic ref points at; empty when it is none
  std::string Upstream;       // the upstream's full name; empty when none is set
  std::string UpstreamShort;  // the same as git shows it ("origin/feature")
  // When its commit was made (committer date), in seconds since 1970.
  std::optional<std::int64_t> CommitTime;

  bool operator==(const BranchRef&) const = default;
};

// Every local and remote-tracking branch of the repository of `dir` (refs/heads/ and
// refs/remotes/, by full name), asked in one run.
errors::Result<std::map<std::string, BranchRef>> ReadBranchRefs(const std::string& dir);
// Reads "for-each-ref --format=%(refname)%00%(symref)%00%(upstream)%00%(upstream:short)%00%(committerdate:unix)".
std::map<std::string, BranchRef> ParseBranchRefs(std::string_view output);

class BranchManager {
 public:
  explicit BranchManager(std::string repoPath) : repoPath_(std::move(repoPath)) {}

  // Makes the branch at `startCommit` (a commit id), or at HEAD of this folder when empty.
  errors::Status Create(const std::string& name, const std::string& startCommit = "") const;
  errors::Status Delete(const std::string& name, bool force) const;
  bool Exists(const std::string& name) const;
  // Whether the branch `name` is still where it was made: its reflog holds one entry. A
  // branch without a reflog (core.logAllRefUpdates off) cannot tell, and counts as moved.
  bool NeverMoved(const std::string& name) const;
  // The commit the local branch `name` points at.
  errors::Result<std::string> GetCommit(const std::string& name) const;
  // Whether git counts the local branch `name` as merged, by the rule of a deletion
  // without force: its tip is reachable from its upstream when it has one that exists,
  // else from HEAD of this folder. Read from the refs, never from git's messages.
  errors::Result<bool> IsMerged(const std::string& name) const;
  // Makes the local branch `name` the branch of this folder. The word is only ever a
  // branch: never a path, a tag, or a remote branch to make a local one from.
  errors::Status Switch(const std::string& name) const;
  // Whether the local branch `name` has commits that `baseRef` (a full ref name, such as
  // refs/heads/main or refs/remotes/origin/main) lacks.
  errors::Result<bool> HasCommitsOver(const std::string& name, const std::string& baseRef) const;
  // Pushes the local branch `name` to origin under the same name and makes it the
  // upstream, with git's own progress and messages on the terminal.
  errors::Status Push(const std::string& name) const;

 private:
  std::string repoPath_;
};

inline BranchManager NewBranchManager(std::string repoPath) { return BranchManager(std::move(repoPath)); }

}  // namespace git
