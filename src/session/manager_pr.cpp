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
  if (main.empty()) return noMainBranch(Config().Git.DefaultBranch);
  return git::NewBranchManager(folder_).HasCommitsOver(branch, baseRef);
}

errors::Result<std::optional<SessionInfo>> Manager::EnclosingSession() {
  TRY_ASSIGN(std::vector<SessionInfo> sessions, ListSessions());
  // The innermost: a session may lie inside the main worktree's folder.
  std::optional<SessionInfo> found;
  for (SessionInfo& s : sessions) {
    if (!platform::PathIsWithin(folder_, s.Path)) continue;
    if (!found || s.Path.size() > found->Path.size()) found = std::move(s);
  }
  return found;
}

errors::Status Manager::PushBranch(const std::string& branch) { return git::NewBranchManager(folder_).Push(branch); }

}  // namespace session
