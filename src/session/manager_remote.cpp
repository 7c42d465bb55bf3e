// The session manager's sessions on remotes' branches: finding a branch among the
// remote-tracking branches, and a session on a new local branch that tracks it.
#include <fmt/core.h>

#include <algorithm>

#include "git/branch.h"
#include "git/remote.h"
#include "git/worktree.h"
#include "platform/interrupt.h"
#include "session/manager.h"
#include "session/manager_facts.h"
#include "utils/slugify.h"

namespace session {

namespace {

std::string remoteRef(const std::string& remote, const std::string& branch) {
  return "refs/remotes/" + remote + "/" + branch;
}

std::string shortCommit(const std::string& commit) { return commit.substr(0, 7); }

}  // namespace

errors::Result<RemoteBranchLookup> Manager::FindRemoteBranch(const std::string& name) {
  TRY_ASSIGN(std::vector<git::Remote> remotes, git::ReadRemotes(folder_));
  RemoteBranchLookup found;
  for (const git::Remote& r : remotes) found.Remotes.push_back(r.Name);

  // Both readings asked in one run: <remote>/<rest> by the remote it names, and the name
  // itself under every remote.
  std::vector<std::string> refs;
  for (const std::string& remote : found.Remotes) {
    if (name.size() > remote.size() + 1 && name.starts_with(remote + "/"))
      refs.push_back(remoteRef(remote, name.substr(remote.size() + 1)));
    refs.push_back(remoteRef(remote, name));
  }
  TRY_ASSIGN(auto commits, git::ReadRefCommits(folder_, refs));

  // The remote it names, the longest name first (a remote's name may hold a slash).
  std::vector<std::string> named;
  for (const std::string& remote : found.Remotes) {
    if (name.size() > remote.size() + 1 && name.starts_with(remote + "/")) named.push_back(remote);
  }
  std::sort(named.begin(), named.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& remote : named) {
    std::string rest = name.substr(remote.size() + 1);
    if (auto it = commits.find(remoteRef(remote, rest)); it != commits.end()) {
      found.Branch = rest;
      found.Holders = {remote};
      found.Commit = it->second;
      found.Named = true;
      return found;
    }
  }

  found.Branch = name;
  for (const std::string& remote : found.Remotes) {
    if (auto it = commits.find(remoteRef(remote, name)); it != commits.end()) {
      if (found.Holders.empty()) found.Commit = it->second;
      found.Holders.push_back(remote);
    }
  }
  return found;
}

errors::Result<RemoteSession> Manager::CheckoutRemoteBranch(const RemoteBranchLookup& found) {
  const std::string& branch = found.Branch;
  const std::string& remote = found.Holders.at(0);
  if (branch.starts_with('-')) {
    return errors::Error("cannot check out a branch whose name begins with '-': " + branch);
  }
  if (!git::IsValidBranchName(folder_, branch)) return errors::Error("not a valid branch name: " + branch);

  // A local branch of that name wins when it is the same commit; git would otherwise
  // refuse to make it, or the session would quietly open other work.
  // Under its own name it is known to be no local branch (see FindRemoteBranch).
  git::BranchManager branches = git::NewBranchManager(folder_);
  if (found.Named && branches.Exists(branch)) {
    TRY_ASSIGN(std::string local, branches.GetCommit(branch));
    if (local != found.Commit) {
      return errors::Error(fmt::format("local branch {} is at {}, {}/{} at {}", branch, shortCommit(local), remote,
                                       branch, shortCommit(found.Commit)));
    }
    TRY_ASSIGN(SessionInfo opened, CheckoutSession(branch));
    return RemoteSession{std::move(opened), ""};
  }

  std::string sessionName = utils::Slugify(branch);
  TRY_ASSIGN(std::string worktreePath, prepareSessionFolder(sessionName));
  TRY_ASSIGN(std::string mainPath, MainRepoPath());
  TRY_ASSIGN(Change change, beginChange());

  // An interrupt lets git's run end, and then takes back what it made.
  platform::InterruptScope interrupts;
  errors::Status added = addTrackingWorktree(mainPath, worktreePath, branch, remoteRef(remote, branch));
  if (platform::Interrupted()) return takeBackSession(mainPath, added.ok() ? worktreePath : "", branch, false);
  if (!added.ok()) {
    (void)takeBackSession(mainPath, "", branch, false);
    return added.error();
  }
  return RemoteSession{SessionInfo{sessionName, branch, worktreePath}, remote + "/" + branch};
}

errors::Status Manager::addTrackingWorktree(const std::string& mainPath, const std::string& path,
                                            const std::string& branchName, const std::string& startRef) {
  std::optional<git::HookFailure> hook;
  errors::Status added = git::NewWorktreeManager(mainPath).CreateTracking(path, branchName, startRef, &hook);
  facts_->hookFailure.reset();
  if (hook) facts_->hookFailure = HookFailure{std::move(hook->Status), std::move(hook->Output)};
  return added;
}

errors::Result<std::vector<std::string>> Manager::BranchNames() { return git::ListBranchNames(folder_); }

}  // namespace session
