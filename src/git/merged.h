// What git's history tells of branches whose work may be finished: which are merged into
// a base, which ever moved, and whether a branch's changes are already in the base.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "errors/errors.h"

namespace git {

// The refs among `refs` (full names) whose tips are reachable from `baseRef`, and the
// tree of `baseRef`'s commit, asked in one run.
struct MergedRefs {
  std::set<std::string> Merged;
  std::string BaseTree;
};
errors::Result<MergedRefs> ReadMergedRefs(const std::string& dir, const std::string& baseRef,
                                          const std::vector<std::string>& refs);

// The refs among `refs` whose reflog names more than one commit: they moved after they
// were made. A ref without a reflog is not among them. One run for all.
errors::Result<std::set<std::string>> MovedRefs(const std::string& dir, const std::vector<std::string>& refs);
// Reads "log -g --format=%gD%x00%H": "<ref>@{<n>}", a NUL and the commit, a line each.
std::set<std::string> ParseMovedRefs(std::string_view output);

// Whether the changes of the branch `ref` since it left `baseRef` are already in
// `baseRef`, whose tree is `baseTree`: merging the branch in leaves that tree as it is, or,
// when the merge conflicts (the base changed the same lines since), every commit of the
// branch has an equivalent in the base (git cherry), or one commit of the base held them
// all (merging the branch into it leaves its tree as it is). One run when the merge is
// clean; when it conflicts, up to a dozen.
errors::Result<bool> ChangesAreIn(const std::string& dir, const std::string& baseRef, const std::string& baseTree,
                                  const std::string& ref);

}  // namespace git
