// The session manager's pull request sessions: the remote that holds the request, a
// local branch for its head that pushes back to the head branch, and its session.
#include <fmt/core.h>

#include "git/branch.h"
#include "git/remote.h"
#include "git/worktree.h"
#include "platform/interrupt.h"
#include "session/manager.h"
#include "session/manager_facts.h"
#include "session/pull_request.h"
#include "utils/slugify.h"

namespace session {

namespace {

// The setting that marks a branch made for a pull request, with the request's address.
std::string markKey(const std::string& branch) { return "branch." + branch + ".tandrel-pull-request"; }

// The remote whose address names the pull request's repository, else origin.
const git::Remote* remoteHolding(const std::vector<git::Remote>& remotes, const PullRequestAddress& address) {
  for (const git::Remote& r : remotes) {
    if (RemoteNamesRepository(r.URL, address.Host, address.Owner, address.Repo)) return &r;
  }
  for (const git::Remote& r : remotes) {
    if (r.Name == "origin") return &r;
  }
  return nullptr;
}

}  // namespace

errors::Result<SessionInfo> Manager::CheckoutPullRequest(const PullRequest& pr, std::string& branch,
                                                         bool& madeBranch) {
  madeBranch = false;
  const std::string& head = pr.HeadBranch;
  if (!git::IsValidBranchName(folder_, head)) {
    return errors::Error(fmt::format("pull request #{} brings a branch git cannot take: {}", pr.Number, head));
  }
  std::optional<PullRequestAddress> address = ParsePullRequestAddress(pr.URL);
  if (!address) return errors::Error(fmt::format("gh gave no address for pull request #{}: {}", pr.Number, pr.URL));

  TRY_ASSIGN(std::vector<git::Remote> remotes, git::ReadRemotes(folder_));
  const git::Remote* holder = remoteHolding(remotes, *address);
  if (holder == nullptr) {
    return errors::Error(
        fmt::format("no remote holds {}/{}/{}, and there is no origin", address->Host, address->Owner, address->Repo));
  }
  // Where the branch's commits go: the head branch of the remote, or of the fork.
  std::string pushTo = holder->Name;
  if (pr.CrossRepository) {
    if (!IsRepositoryName(pr.HeadOwner) || !IsRepositoryName(pr.HeadRepo)) {
      return errors::Error(
          fmt::format("pull request #{} comes from a repository whose name cannot be an address: {}/{}", pr.Number,
                      pr.HeadOwner, pr.HeadRepo));
    }
    pushTo = RepositoryAddressLike(holder->URL, address->Host, pr.HeadOwner, pr.HeadRepo);
  }

  // The head branch's name, unless another branch has it.
  git::BranchManager branches = git::NewBranchManager(folder_);
  branch.clear();
  const std::vector<std::string> names = {head, fmt::format("pr-{}-{}", pr.Number, head)};
  for (const std::string& name : names) {
    if (!branches.Exists(name)) {
      branch = name;
      break;
    }
    TRY_ASSIGN(std::optional<std::string> mark, git::GetConfig(folder_, markKey(name)));
    // Made for this pull request before: opened again, as it is.
    if (mark && *mark == pr.URL) {
      branch = name;
      return CheckoutSession(name);
    }
  }
  if (branch.empty()) {
    return errors::Error(fmt::format("branches {} and {} are taken by other branches", names[0], names[1]));
  }

  std::string sessionName = utils::Slugify(branch);
  // An empty slug would make the store's repository folder itself the session folder.
  if (sessionName.empty()) {
    return errors::Error("branch name must contain at least one letter or digit (a-z, 0-9): " + branch);
  }
  TRY_ASSIGN(std::string worktreePath, prepareSessionFolder(sessionName));
  TRY_ASSIGN(std::string mainPath, MainRepoPath());
  TRY_ASSIGN(Change change, beginChange());

  // An interrupt lets git's run end, and then takes back what was made.
  platform::InterruptScope interrupts;
  bool worktreeMade = false;
  auto steps = [&]() -> errors::Status {
    TRY(git::FetchPullRequest(mainPath, holder->Name, pr.Number, branch));
    if (platform::Interrupted()) return {};
    const std::string section = "branch." + branch;
    TRY(git::SetConfig(mainPath, section + ".remote", pushTo));
    TRY(git::SetConfig(mainPath, section + ".merge", "refs/heads/" + head));
    TRY(git::SetConfig(mainPath, markKey(branch), pr.URL));
    if (platform::Interrupted()) return {};
    TRY(addWorktree(mainPath, worktreePath, branch));
    worktreeMade = true;
    return {};
  };
  errors::Status made = steps();
  if (platform::Interrupted()) return takeBackSession(mainPath, worktreeMade ? worktreePath : "", branch, false);
  if (!made.ok()) {
    (void)takeBackSession(mainPath, "", branch, false);
    return made.error();
  }
  madeBranch = true;
  return SessionInfo{sessionName, branch, worktreePath};
}

errors::Result<std::optional<PullRequestBranch>> Manager::PullRequestOf(const std::string& branch) {
  TRY_ASSIGN(std::optional<std::string> url, git::GetConfig(folder_, markKey(branch)));
  if (!url) return std::optional<PullRequestBranch>{};
  // Only a pull request's address is ever opened from it.
  if (!ParsePullRequestAddress(*url)) {
    return errors::Error(fmt::format("{} is no pull request's address: {}", markKey(branch), *url));
  }
  TRY_ASSIGN(std::optional<std::string> remote, git::GetConfig(folder_, "branch." + branch + ".remote"));
  TRY_ASSIGN(std::optional<std::string> ref, git::GetConfig(folder_, "branch." + branch + ".merge"));
  if (!remote || !ref) return std::optional<PullRequestBranch>{};
  return std::optional<PullRequestBranch>(PullRequestBranch{*url, *remote, *ref});
}

errors::Status Manager::PushPullRequestBranch(const std::string& branch, const PullRequestBranch& pr) {
  return git::PushBranchTo(folder_, pr.Remote, branch, pr.Ref);
}

}  // namespace session
