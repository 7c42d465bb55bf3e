// Test support for session commands.
#include "support/sessions.h"

#include <filesystem>

namespace testing_support {

std::string StorePath(const TestEnv& env, const std::string& repoName, const std::string& slug) {
  std::string base = platform::JoinPath({env.home(), ".tandrel", "worktrees", repoName});
  return slug.empty() ? base : base + platform::PathSeparator() + slug;
}

std::string AddSession(const TestEnv& env, const Repo& repo, const std::string& slug, const std::string& branch) {
  std::string path = StorePath(env, std::filesystem::path(repo.path()).filename().string(), slug);
  if (HasBranch(repo, branch)) {
    repo.Git({"worktree", "add", "-q", path, branch});
  } else {
    repo.Git({"worktree", "add", "-q", "-b", branch, path});
  }
  return path;
}

bool HasBranch(const Repo& repo, const std::string& branch) {
  return !repo.Git({"branch", "--list", branch}).empty();
}

}  // namespace testing_support
