// A repository's own setup file (.tandrel.yaml or .tandrel.local.yaml at the root of
// its main worktree): what to copy into a new session, and the commands that set a
// session up and tear it down.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"

namespace config {

struct RepoSetupFile {
  // Patterns in gitignore syntax, in the file's order ("!" ones included).
  std::vector<std::string> Copy;
  // One shell command each, in the file's order.
  std::vector<std::string> Setup;
  std::vector<std::string> Teardown;
  // One line each, "<file>:<line>:<column>: unknown key "<key>", ignored".
  std::vector<std::string> Warnings;
};

// The largest setup file read.
inline constexpr size_t kMaxRepoSetupFileSize = 1024 * 1024;

// Reads the setup file at `path`. The error reads "<path>:<line>:<column>: <reason>"
// for what is wrong inside it (not YAML, a key of the wrong type, a pattern that is
// absolute or climbs out with ".."), and "<path>: <reason>" when it is not a regular
// file (a link is never followed) or larger than kMaxRepoSetupFileSize.
errors::Result<RepoSetupFile> LoadRepoSetupFile(const std::string& path);

// The same for a text already read, named `path` in the error and warning lines.
errors::Result<RepoSetupFile> ParseRepoSetupFile(std::string_view text, const std::string& path);

// The copy patterns of an include file in gitignore syntax (.worktreeinclude): one a
// line, blank lines and "#" comments left out, checked as LoadRepoSetupFile checks them.
errors::Result<std::vector<std::string>> LoadIncludeFile(const std::string& path);
errors::Result<std::vector<std::string>> ParseIncludeFile(std::string_view text, const std::string& path);

// Why a copy pattern may not be used ("absolute", climbs out with ".."), or empty text
// when it may. A leading "!" is taken off first.
std::string CopyPatternProblem(std::string_view pattern);

}  // namespace config
