// The checkout command's ways in: a local branch, a remote's branch, a pull request.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"
#include "session/manager.h"
#include "session/repo_setup.h"

namespace cmd {

// The refusal of a branch that a worktree has checked out, then where it is and the
// session to go to instead.
void printWhereCheckedOut(session::Manager& manager, const std::string& branchName, const errors::Error& err);
// A refusal of CheckoutSession as the command prints it.
void printCheckoutRefusal(session::Manager& manager, const std::string& branchName, const errors::Error& err);
// The lines after a session was made on its branch, its setup (see SetUpNewSession; its
// branch made too when `madeBranch`), and the move there.
void printOpenedSession(session::Manager& manager, const session::SessionInfo& opened,
                        const std::vector<std::string>& moreLines, const session::RepoSetup& setup,
                        bool madeBranch);

// `name` is no local branch (`notFound` says so): the session on the remote's branch of
// that name, or why there is none.
void checkoutRemoteBranch(session::Manager& manager, const std::string& name, const errors::Error& notFound,
                          const session::RepoSetup& setup);

// Whether the argument asks for a pull request: "pr:" or "https://" at its start.
bool IsPullRequestArgument(const std::string& arg);
// The session on the pull request `arg` names, or why there is none.
void checkoutPullRequest(session::Manager& manager, const std::string& arg, const session::RepoSetup& setup);

// Offers the local branches and the remote-tracking branches.
std::vector<std::string> completeBranchNames(const std::vector<std::string>& args, const std::string& toComplete);

}  // namespace cmd
