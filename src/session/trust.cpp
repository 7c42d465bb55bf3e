// Approvals of repositories' commands, kept in the approvals file (config/approvals.h).
#include "session/trust.h"

#include <algorithm>

#include "config/approvals.h"
#include "session/session_commands.h"

namespace session {

errors::Result<bool> IsApproved(const std::string& mainPath, const std::vector<std::string>& setup,
                                const std::vector<std::string>& teardown) {
  const std::string digest = CommandListsDigest(setup, teardown);
  if (digest.empty()) return false;
  TRY_ASSIGN(std::vector<config::Approval> approvals, config::LoadApprovals());
  return std::find(approvals.begin(), approvals.end(), config::Approval{mainPath, digest}) != approvals.end();
}

errors::Status Approve(const std::string& mainPath, const std::vector<std::string>& setup,
                       const std::vector<std::string>& teardown) {
  const std::string digest = CommandListsDigest(setup, teardown);
  if (digest.empty()) return errors::Error("failed to approve the commands: no SHA-256 digest could be computed");
  TRY_ASSIGN(std::vector<config::Approval> approvals, config::LoadApprovals());
  std::erase_if(approvals, [&](const config::Approval& a) { return a.Repository == mainPath; });
  approvals.push_back({mainPath, digest});
  return config::SaveApprovals(approvals);
}

errors::Result<bool> Revoke(const std::string& mainPath) {
  TRY_ASSIGN(std::vector<config::Approval> approvals, config::LoadApprovals());
  size_t removed = std::erase_if(approvals, [&](const config::Approval& a) { return a.Repository == mainPath; });
  if (removed == 0) return false;
  TRY(config::SaveApprovals(approvals));
  return true;
}

}  // namespace session
