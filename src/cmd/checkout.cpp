// The checkout command: an existing branch opened as a new session.
#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "ui/console.h"
#include "utils/shell.h"
#include "utils/slugify.h"

namespace cmd {
namespace {

void checkoutSession(cli::Command&, const std::vector<std::string>& args) {
  std::string branchName = Trim(args.at(0));
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;

  std::string sessionName = utils::Slugify(branchName);
  // An empty slug would make the store's repository folder itself the session folder.
  if (sessionName.empty()) {
    ui::Errorf("✗ Branch name must contain at least one letter or digit (a-z, 0-9): {}", branchName);
    return;
  }

  if (errors::Status opened = manager->CheckoutSession(branchName); !opened) {
    printErrorWithTip(opened.error());
    return;
  }

  ui::Successf("✓ Checked out session: {}", sessionName);
  ui::Infof("Branch: {}", branchName);
  ui::Infof("Location: ~/.tandrel/worktrees/{}/{}", manager->RepoName(), sessionName);
  errors::Result<std::string> worktreePath = manager->WorktreePath(sessionName);
  if (!worktreePath) {
    printErrorWithTip(worktreePath.error());
    return;
  }
  handoffDirectory(*worktreePath, InstructionsStyle::InfoFormatNote);
}

}  // namespace

std::unique_ptr<cli::Command> newCheckoutCmd() {
  return makeCommand("checkout <branch>", "Checkout an existing branch into a new worktree", "",
                     cli::ArgRule::Exactly, 1, checkoutSession);
}

}  // namespace cmd
