// The checkout command: an existing branch opened as a new session.
#include <algorithm>

#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "cmd/session_setup.h"
#include "platform/interrupt.h"
#include "text/text.h"
#include "ui/console.h"
#include "utils/shell.h"
#include "utils/slugify.h"

namespace cmd {
namespace {

// The refusal of a branch that a worktree has checked out, then where: a session there
// is the way on, unless it is where the command runs.
void printWhereCheckedOut(session::Manager& manager, const std::string& branchName, const errors::Error& err) {
  ui::Errorf("✗ {}", err.Message());
  auto worktrees = manager.Worktrees();
  if (!worktrees) return;
  auto holder = std::find_if(worktrees->begin(), worktrees->end(),
                             [&](const session::WorktreeInfo& wt) { return wt.Branch == branchName; });
  if (holder == worktrees->end()) return;
  ui::Infof("  Tip: {} is checked out in {}", branchName, holder->Path);
  if (errors::IsAlreadyOnBranch(err)) return;
  auto sessions = manager.ListSessions();
  if (!sessions) return;
  for (const session::SessionInfo& s : *sessions) {
    if (s.Path == holder->Path) {
      ui::Infof("  Or go to its session: tandrel switch {}", utils::ShellWord(s.Name));
      return;
    }
  }
}

void checkoutSession(cli::Command& cmd, const std::vector<std::string>& args) {
  std::string branchName = text::Trim(args.at(0));
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager || !inRepositoryOrReport(*manager)) return;

  std::string sessionName = utils::Slugify(branchName);
  // An empty slug would make the store's repository folder itself the session folder.
  if (sessionName.empty()) {
    ui::Errorf("✗ Branch name must contain at least one letter or digit (a-z, 0-9): {}", branchName);
    return;
  }

  // A bad setup file stops the command before anything is made.
  std::optional<session::RepoSetup> setup = loadSetupOrReport(*manager, cmd.GetBool(kNoSetupFlag),
                                                             "tandrel checkout --no-setup " + utils::ShellWord(branchName));
  if (!setup) return;
  // With setup files, an interrupt from here to the end of the setup takes the new
  // session back.
  std::optional<platform::InterruptScope> interrupts;
  if (setup->Present) interrupts.emplace();
  errors::Result<session::SessionInfo> opened = manager->CheckoutSession(branchName);
  if (!opened) {
    if (errors::IsAlreadyOnBranch(opened.error()) || errors::IsBranchCheckedOut(opened.error())) {
      printWhereCheckedOut(*manager, branchName, opened.error());
    } else {
      printErrorWithTip(opened.error());
    }
    return;
  }

  ui::Successf("✓ Checked out session: {}", opened->Name);
  ui::Infof("Branch: {}", opened->Branch);
  ui::Infof("Location: {}", session::ShownSessionPath(opened->Path));
  printHookFailure(*manager);
  if (!SetUpNewSession(*manager, *setup, *opened, false)) return;
  handoffDirectory(opened->Path, InstructionsStyle::InfoFormatNote);
}

}  // namespace

std::unique_ptr<cli::Command> newCheckoutCmd() {
  auto c = makeCommand("checkout <branch>", "Checkout an existing branch into a new worktree", "",
                       cli::ArgRule::Exactly, 1, checkoutSession);
  c->AddBoolFlag(kNoSetupFlag, 0, false, kNoSetupUsage);
  return c;
}

}  // namespace cmd
