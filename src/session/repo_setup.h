// What a repository's own files at the root of its main worktree ask of a new session:
// the ignored files to copy there, and the commands that set it up and tear it down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"

namespace session {

// The files' names at the root of the main worktree.
inline constexpr const char* kProjectSetupFile = ".tandrel.yaml";
inline constexpr const char* kLocalSetupFile = ".tandrel.local.yaml";
inline constexpr const char* kIncludeFile = ".worktreeinclude";

struct RepoSetup {
  // Whether any of the files is there. When none is, nothing else is set.
  bool Present = false;
  // The copy patterns of every file, in gitignore syntax: .tandrel.yaml's, then
  // .worktreeinclude's, then .tandrel.local.yaml's (a later "!" pattern wins).
  std::vector<std::string> Copy;
  // From .tandrel.yaml, or a .tandrel.local.yaml that git tracks: these run only once
  // the user approved them.
  std::vector<std::string> ProjectSetup, ProjectTeardown;
  // The files ProjectSetup and ProjectTeardown came from, as shown to the user
  // (".tandrel.yaml", ".tandrel.yaml and .tandrel.local.yaml"); empty when none.
  std::string ProjectSource;
  // From the user's own .tandrel.local.yaml, which git does not track.
  std::vector<std::string> LocalSetup, LocalTeardown;
  // A line each for what the files hold that is ignored (unknown keys).
  std::vector<std::string> Warnings;
};

// How far a copy has come.
struct CopyProgress {
  uint64_t Files = 0;
  uint64_t Bytes = 0;
};

// What a copy did. Files counts files and links; Made lists every path it created in
// the session, in the order it made them (folders before what they hold), so that an
// interrupted create can take them back.
struct CopyResult {
  uint64_t Files = 0;
  uint64_t Bytes = 0;
  std::vector<std::string> Made;
  // An interrupt came; the copy stopped at the next file.
  bool Interrupted = false;
  // Why the copy stopped before it was done; what was copied until then stays.
  std::optional<errors::Error> error;
  bool ok() const { return !error.has_value(); }
};

using CopyProgressFn = std::function<void(const CopyProgress&)>;

// The entries to copy, from git's two lists of the main worktree: `ignored` (what its
// ignore rules ignore) and `matched` (what the copy patterns match), each entry relative
// to the worktree, a folder ending in "/". An entry of either list is taken when it lies
// in an entry of the other (or is one): a file the patterns name inside an ignored
// folder, an ignored file inside a folder the patterns name. One that lies in another
// taken entry is left out, as that one is copied whole. Sorted.
std::vector<std::string> ChooseCopies(const std::vector<std::string>& ignored, const std::vector<std::string>& matched);

// Copies each of `entries` (as ChooseCopies gives them) from the folder `from` to the
// same place in the folder `to`: files copy-on-write where the file system can, links as
// links, folders whole. Nothing already at `to` is replaced, and nothing is written
// through a link there; the folders on the way are made as needed. Stops at an interrupt.
CopyResult CopyEntries(const std::string& from, const std::string& to, const std::vector<std::string>& entries,
                       const CopyProgressFn& progress);

}  // namespace session
