// Test support for session commands.
#include "support/sessions.h"

#include <filesystem>
#include <sstream>

namespace testing_support {

std::string StorePath(const TestEnv& env, const std::string& repoName, const std::string& slug) {
  std::string base = platform::JoinPath({env.home(), ".tandrel", "worktrees", repoName});
  return slug.empty() ? base : base + PathSeparator() + slug;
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
  // Every local branch by its full name: a pattern given to git would match by glob
  // ("feature/*") or by leading folders, not the one name.
  std::istringstream names(repo.Git({"for-each-ref", "--format=%(refname)", "refs/heads"}));
  for (std::string name; std::getline(names, name);) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name == "refs/heads/" + branch) return true;
  }
  return false;
}

}  // namespace testing_support
