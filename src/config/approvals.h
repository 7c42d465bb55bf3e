// The setup and teardown commands the user approved, per repository: ~/.tandrel/approved.yaml.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace config {

// One repository's approval: its main worktree's folder and the digest of the command
// lists the user approved there.
struct Approval {
  std::string Repository;
  std::string Digest;

  bool operator==(const Approval&) const = default;
};

// ~/.tandrel/approved.yaml.
std::string GetApprovalsPath();

// The approvals in the file, in its order; none when there is no file. A file that
// cannot be read or is not an approvals file is an error naming it.
errors::Result<std::vector<Approval>> LoadApprovals();

// Writes the approvals over the file in one step (folder 0755, file 0600), so a crash or
// a full disk leaves the old list or the new one, never part of either.
errors::Status SaveApprovals(const std::vector<Approval>& approvals);

}  // namespace config
