// What the index of a worktree says beyond its changes: the submodules it records, and
// the files marked so that git stops looking at them (skip-worktree, assume-unchanged).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"

namespace git {

// A file whose edits `git status` and `git stash` never see.
struct MarkedFile {
  std::string Path;  // relative to the worktree, as git prints it
  bool SkipWorktree = false;
  bool AssumeUnchanged = false;

  bool operator==(const MarkedFile&) const = default;
};

struct IndexEntries {
  std::vector<std::string> Submodules;  // paths of the gitlinks
  std::vector<MarkedFile> Marked;

  bool operator==(const IndexEntries&) const = default;
};

// Reads "ls-files -s -v -z": a tag, mode, object, stage and path per entry.
IndexEntries ParseIndexEntries(std::string_view output);

// The gitlinks and marked files of the worktree at `dir`, in one git run.
errors::Result<IndexEntries> ReadIndexEntries(const std::string& dir);

// Clears (`marked` false) or sets again the marks of `files` in `dir`'s index, each
// file only the marks it had.
errors::Status SetMarks(const std::string& dir, const std::vector<MarkedFile>& files, bool marked);

}  // namespace git
