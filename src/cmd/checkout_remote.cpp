// The checkout command on a branch that only remotes have: a new local branch that
// tracks it, the remote named or found; and completion of branch names.
#include <algorithm>

#include "cmd/checkout.h"
#include "cmd/session_helpers.h"
#include "text/text.h"
#include "ui/console.h"
#include "utils/shell.h"
#include "utils/slugify.h"

namespace cmd {

void checkoutRemoteBranch(session::Manager& manager, const std::string& name, const errors::Error& notFound,
                          const session::RepoSetup& setup) {
  errors::Result<session::RemoteBranchLookup> found = manager.FindRemoteBranch(name);
  if (!found) {
    printErrorWithTip(notFound);
    ui::Errorf("✗ Failed to read the remotes: {}", found.error().Message());
    return;
  }
  if (found->Holders.empty()) {
    printErrorWithTip(notFound);
    // tandrel never fetches by itself; the remotes' branches are as old as the last fetch.
    if (found->Remotes.size() == 1) {
      ui::Infof("  Tip: fetch first: git fetch {}", utils::ShellWord(found->Remotes.front()));
    } else if (!found->Remotes.empty()) {
      ui::Info("  Tip: fetch first: git fetch --all");
    }
    return;
  }
  if (found->Holders.size() > 1) {
    ui::Errorf("✗ Branch {} is on several remotes: {}", found->Branch, text::Join(found->Holders, ", "));
    ui::Infof("  Name one: tandrel checkout {}", utils::ShellWord(found->Holders.front() + "/" + found->Branch));
    return;
  }
  if (utils::Slugify(found->Branch).empty()) {
    ui::Errorf("✗ Branch name must contain at least one letter or digit (a-z, 0-9): {}", found->Branch);
    return;
  }

  errors::Result<session::RemoteSession> opened = manager.CheckoutRemoteBranch(*found);
  if (!opened) {
    printCheckoutRefusal(manager, found->Branch, opened.error());
    return;
  }
  ui::Successf("✓ Checked out session: {}", opened->Session.Name);
  std::vector<std::string> more;
  if (!opened->Tracks.empty()) more.push_back("Tracking: " + opened->Tracks);
  // A tracking branch was made with the session; a local branch at the same commit was not.
  printOpenedSession(manager, opened->Session, more, setup, !opened->Tracks.empty());
}

std::vector<std::string> completeBranchNames(const std::vector<std::string>& args, const std::string& toComplete) {
  if (!args.empty()) return {};
  errors::Result<session::Manager> manager = session::ManagerForWorkingFolder();
  if (!manager) return {};
  errors::Result<std::vector<std::string>> names = manager->BranchNames();
  if (!names) return {};
  std::vector<std::string> offered;
  for (std::string& name : *names) {
    if (name.starts_with(toComplete) && std::find(offered.begin(), offered.end(), name) == offered.end()) {
      offered.push_back(std::move(name));
    }
  }
  return offered;
}

}  // namespace cmd
