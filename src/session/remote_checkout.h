// What the manager tells and takes when a session opens a branch of a remote or a pull
// request.
#pragma once

#include <string>
#include <vector>

#include "session/store.h"

namespace session {

// Where a branch that is not a local branch stands on the remotes (FindRemoteBranch).
struct RemoteBranchLookup {
  std::string Branch;                // the name of the local branch it would become
  std::vector<std::string> Holders;  // the remotes with a remote-tracking branch of that name
  std::string Commit;                // the first holder's commit
  std::vector<std::string> Remotes;  // every remote that has an address
  bool Named = false;                // the name was <remote>/<branch>
};

// A session opened on a remote's branch.
struct RemoteSession {
  SessionInfo Session;
  std::string Tracks;  // "<remote>/<branch>" the new branch tracks; empty for a local branch
};

// A pull request as gh tells it. Everything in it comes from outside.
struct PullRequest {
  int Number = 0;
  std::string URL;  // its web address
  std::string Title;
  std::string HeadBranch;  // the branch it brings, in the head repository
  std::string HeadOwner;   // the head repository's owner and name
  std::string HeadRepo;
  bool CrossRepository = false;  // the head repository is a fork
};

// A local branch a session made for a pull request: where its commits go.
struct PullRequestBranch {
  std::string URL;     // the pull request's web address
  std::string Remote;  // branch.<name>.remote: a remote's name, or a fork's address
  std::string Ref;     // branch.<name>.merge: refs/heads/<head branch>
};

}  // namespace session
