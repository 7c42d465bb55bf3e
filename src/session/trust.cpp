// Approvals of repositories' commands, kept in the approvals file (config/approvals.h).
#include "session/trust.h"

#include "config/approvals.h"
#include "session/session_commands.h"

namespace session {

// Compares, records and removes approvals, each a main path paired with a digest of both command
// lists. Every call loads the approvals anew, and a failed load ends it before anything is saved.
// Paths are compared as exact text, so callers must spell a repository's path the same way each
// time.
errors::Result<Trust> TrustOf(const std::string& mainPath, const std::vector<std::string>& setup,
                              const std::vector<std::string>& teardown) {
  const std::string digest = CommandListsDigest(setup, teardown);
  TRY_ASSIGN(std::vector<config::Approval> approvals, config::LoadApprovals());
  Trust trust = Trust::NotApproved;
  for (const config::Approval& a : approvals) {
    if (a.Repository != mainPath) continue;
    // A digest that could not be computed matches nothing.
    if (!digest.empty() && a.Digest == digest) return Trust::Approved;
    // The loop goes on, since a later entry for the same path may still match.
    trust = Trust::Changed;
  }
  return trust;
}

errors::Status Approve(const std::string& mainPath, const std::vector<std::string>& setup,
                       const std::vector<std::string>& teardown) {
  const std::string digest = CommandListsDigest(setup, teardown);
  // TrustOf never matches an empty digest, so saving one would replace a usable approval with one
  // that reads as Changed.
  if (digest.empty()) return errors::Error("failed to approve the commands: no SHA-256 digest could be computed");
  TRY_ASSIGN(std::vector<config::Approval> approvals, config::LoadApprovals());
  std::erase_if(approvals, [&](const config::Approval& a) { return a.Repository == mainPath; });
  approvals.push_back({mainPath, digest});
  return config::SaveApprovals(approvals);
}

errors::Result<bool> Revoke(const std::string& mainPath) {
  TRY_ASSIGN(std::vector<config::Approval> approvals, config::LoadApprovals());
  size_t removed = std::erase_if(approvals, [&](const config::Approval& a) { return a.Repository == mainPath; });
  // With nothing removed, the file is not rewritten.
  if (removed == 0) return false;
  TRY(config::SaveApprovals(approvals));
  return true;
}

}  // namespace session
