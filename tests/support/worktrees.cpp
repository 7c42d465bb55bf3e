// Test support: reading a repository's worktrees as git lists them.
#include "support/worktrees.h"

#include <filesystem>
#include <sstream>

namespace testing_support {

// Asks git itself about worktrees, by parsing its porcelain list and by looking for rebase state
// in a worktree's own git folder.
std::vector<ListedWorktree> ListWorktrees(const Repo& repo) {
  std::vector<ListedWorktree> out;
  std::istringstream in(repo.Git({"worktree", "list", "--porcelain"}));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("worktree ", 0) == 0) {
      out.push_back({line.substr(9), ""});
    } else if (line.rfind("branch refs/heads/", 0) == 0 && !out.empty()) {
      // "branch refs/heads/feature/x" leaves "feature/x"; a detached worktree has no such line and
      // keeps "".
      out.back().branch = line.substr(18);
    }
  }
  return out;
}

bool RebaseInProgress(const Repo& repo, const std::string& dir) {
  std::string gitDir = repo.Git({"rev-parse", "--absolute-git-dir"}, dir);
  // Git's merge and apply backends keep their state in different folders.
  return std::filesystem::exists(gitDir + "/rebase-merge") || std::filesystem::exists(gitDir + "/rebase-apply");
}

}  // namespace testing_support
