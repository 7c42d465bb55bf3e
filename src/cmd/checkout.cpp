// The checkout command: an existing branch opened as a new session.
#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "text/text.h"
#include "ui/console.h"
#include "utils/slugify.h"

namespace cmd {
namespace {

void checkoutSession(cli::Command&, const std::vector<std::string>& args) {
  std::string branchName = text::Trim(args.at(0));
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager || !inRepositoryOrReport(*manager)) return;

  std::string sessionName = utils::Slugify(branchName);
  // An empty slug would make the store's repository folder itself the session folder.
  if (sessionName.empty()) {
    ui::Errorf("✗ Branch name must contain at least one letter or digit (a-z, 0-9): {}", branchName);
    return;
  }

  errors::Result<session::SessionInfo> opened = manager->CheckoutSession(branchName);
  if (!opened) {
    printErrorWithTip(opened.error());
    return;
  }

  ui::Successf("✓ Checked out session: {}", opened->Name);
  ui::Infof("Branch: {}", opened->Branch);
  ui::Infof("Location: {}", session::ShownSessionFolder(manager->RepoName().value(), opened->Name));
  handoffDirectory(opened->Path, InstructionsStyle::InfoFormatNote);
}

}  // namespace

std::unique_ptr<cli::Command> newCheckoutCmd() {
  return makeCommand("checkout <branch>", "Checkout an existing branch into a new worktree", "",
                     cli::ArgRule::Exactly, 1, checkoutSession);
}

}  // namespace cmd
