// Trust in a repository's own setup and teardown commands: they run only once the user
// approved that very pair of lists for that repository.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace session {

enum class Trust {
  Approved,     // the user approved exactly these lists for the repository
  Changed,      // the user approved other lists there: these were changed since
  NotApproved,  // nothing is approved for the repository
};

// How the lists stand for the repository whose main worktree is `mainPath`. A file that
// cannot be read approves nothing (the error says why).
errors::Result<Trust> TrustOf(const std::string& mainPath, const std::vector<std::string>& setup,
                              const std::vector<std::string>& teardown);

// Approves these lists for the repository, in place of what was approved there before.
errors::Status Approve(const std::string& mainPath, const std::vector<std::string>& setup,
                       const std::vector<std::string>& teardown);

// Forgets the repository's approval; gives whether there was one.
errors::Result<bool> Revoke(const std::string& mainPath);

}  // namespace session
