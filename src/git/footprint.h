// What a rebase writes and removes in a worktree: the paths it touches, checked against
// the user's untracked and ignored files before it starts, and taken back after an abort.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"
#include "git/repository.h"

namespace git {

// The paths a rebase of HEAD onto a revision may write or remove, each with whether HEAD
// tracks it. They are the paths the checkout of the revision adds, changes or removes,
// and every path a replayed commit (revision..HEAD) touches. Folders are joined with "/".
struct RebaseFootprint {
  std::map<std::string, bool> Paths;

  bool operator==(const RebaseFootprint&) const = default;
};

// The changes of the commits "log -z --name-status --format=%x01%P" printed, newest
// first. `linear` is false when a merge is among the commits.
std::vector<TreeChange> ParseLogNameStatus(std::string_view output, bool& linear);

// Puts the end trees' changes (HEAD to the revision, from diff-tree) and the replayed
// commits' (newest first) together. A path the end trees name is known exactly; for a
// path only a linear run of commits touches, the newest change tells whether HEAD has it.
// `tracked` answers for the rest (the index, which matches HEAD in a clean worktree).
RebaseFootprint MakeFootprint(const std::vector<TreeChange>& endTrees, const std::vector<TreeChange>& replayed,
                              bool linear, const std::set<std::string>* tracked);

// The footprint of rebasing HEAD of the worktree at `root` onto `revision`. One diff-tree
// run for the end trees; when `replays` is set, one log run over revision..HEAD, and one
// ls-files run only when a merge is among those commits.
errors::Result<RebaseFootprint> GetRebaseFootprint(const std::string& root, const std::string& revision,
                                                   bool replays);

// The entries in the worktree at `root` that the rebase would overwrite or remove: an
// untracked or ignored file (or a folder of them) at a path the rebase writes, or a file
// where it needs a folder. Each is named once, in the footprint's order.
std::vector<std::string> FootprintInTheWay(const std::string& root, const RebaseFootprint& footprint);

// The footprint's paths HEAD does not track, and the folders above them, that exist in
// `root` now: what must stay after an abort.
std::set<std::string> ExistingUntracked(const std::string& root, const RebaseFootprint& footprint);

// After an aborted rebase: removes the footprint's paths HEAD does not track that exist
// now and were not in `before`, then the folders above them that were not in `before`
// once they are empty. Only what the rebase itself wrote goes; nothing else is touched.
void RemoveWrittenPaths(const std::string& root, const RebaseFootprint& footprint,
                        const std::set<std::string>& before);

}  // namespace git
