// Test support for session commands: the worktree store's folders and sessions made
// with git directly, so a test sets up its sessions without the program under test.
#pragma once

#include <string>

#include "support/harness.h"

namespace testing_support {

// <home>/.tandrel/worktrees/<repoName>/<slug>, or the repository's store folder when
// `slug` is empty.
std::string StorePath(const TestEnv& env, const std::string& repoName, const std::string& slug = "");

// Adds a worktree at the session folder `slug` of the repository's store, on `branch`,
// making the branch from HEAD unless it exists. Returns the folder.
std::string AddSession(const TestEnv& env, const Repo& repo, const std::string& slug, const std::string& branch);

// Whether the repository has a local branch of exactly this name.
bool HasBranch(const Repo& repo, const std::string& branch);

}  // namespace testing_support
