// The session manager's pull request steps: whether a branch has commits of its own,
// the session around the folder, and the push.
#include "git/branch.h"
#include "platform/env.h"
#include "platform/files.h"
#include "session/manager.h"
#include "session/manager_facts.h"

namespace session {

errors::Result<bool> Manager::BranchHasCommits(const std::string& branch) {
  readRefs({});
  if (!facts_->refs->ok()) return facts_->refs->error();
  std::string baseRef;
  std::string main = mainBranchFrom(**facts_->refs, Config().Git.DefaultBranch, &baseRef);
  if (main.empty()) {
    const std::string& setting = Config().Git.DefaultBranch;
    std::string names = setting.empty() || setting == "main" || setting == "master" ? "" : setting + ", ";
    return errors::Error("no main branch to compare with: refs/remotes/origin/HEAD is not set, and none of the "
                         "branches " +
                         names + "main and master exists");
  }
  return git::NewBranchManager(folder_).HasCommitsOver(branch, baseRef);
}

errors::Result<std::optional<SessionInfo>> Manager::EnclosingSession() {
  errors::Result<std::vector<SessionInfo>> sessions = ListSessions();
  if (!sessions) return sessions.error();
  // The innermost: a session may lie inside the main worktree's folder.
  std::optional<SessionInfo> found;
  for (SessionInfo& s : *sessions) {
    if (!platform::PathIsWithin(folder_, s.Path)) continue;
    if (!found || s.Path.size() > found->Path.size()) found = std::move(s);
  }
  return found;
}

errors::Status Manager::PushBranch(const std::string& branch) { return git::NewBranchManager(folder_).Push(branch); }

}  // namespace session
