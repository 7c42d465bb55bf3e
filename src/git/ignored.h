// The untracked files git ignores in a worktree, and which of them a list of patterns
// matches: git's own gitignore matcher answers both.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace git {

// The untracked entries of the worktree at `dir` that the repository's ignore rules
// (every .gitignore, info/exclude, core.excludesFile) ignore, relative to `dir`; a folder
// ignored whole is one entry ending in "/".
errors::Result<std::vector<std::string>> ListIgnored(const std::string& dir);

// The untracked entries of the worktree at `dir` that `patterns` (gitignore syntax, in
// order, a later "!" pattern taking back an earlier match) match as if they were the
// only rules there; a folder matched whole is one entry ending in "/". Empty without a
// git run when there are no patterns.
errors::Result<std::vector<std::string>> ListMatching(const std::string& dir, const std::vector<std::string>& patterns);

// Whether git tracks the file `name` (a path relative to `dir` without wildcards or a
// leading ":").
errors::Result<bool> IsTracked(const std::string& dir, const std::string& name);

}  // namespace git
