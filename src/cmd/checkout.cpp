// The checkout command: an existing branch opened as a new session.
#include "cmd/checkout.h"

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

constexpr const char* kCheckoutLong = R"TXT(Checkout an existing branch into a new worktree

A branch that only a remote has (as last fetched) becomes a new local branch that
tracks it; name the remote as <remote>/<branch> when several have it.
pr:<number>, or a pull request's web address, opens the pull request's head branch
(asked of gh) in a new local branch that pushes back to it.)TXT";

}  // namespace

// A session there is the way on, unless it is where the command runs.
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

void printCheckoutRefusal(session::Manager& manager, const std::string& branchName, const errors::Error& err) {
  if (errors::IsAlreadyOnBranch(err) || errors::IsBranchCheckedOut(err)) {
    printWhereCheckedOut(manager, branchName, err);
  } else {
    printErrorWithTip(err);
  }
}

void printOpenedSession(session::Manager& manager, const session::SessionInfo& opened,
                        const std::vector<std::string>& moreLines, const session::RepoSetup& setup,
                        bool madeBranch) {
  ui::Infof("Branch: {}", opened.Branch);
  ui::Infof("Location: {}", session::ShownSessionPath(opened.Path));
  for (const std::string& line : moreLines) ui::Info(line);
  printHookFailure(manager);
  if (!SetUpNewSession(manager, setup, opened, madeBranch)) return;
  handoffDirectory(opened.Path, InstructionsStyle::InfoFormatNote);
}

namespace {

void checkoutSession(cli::Command& cmd, const std::vector<std::string>& args) {
  std::string branchName = text::Trim(args.at(0));
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager || !inRepositoryOrReport(*manager)) return;
  const bool pullRequest = IsPullRequestArgument(branchName);

  std::string sessionName = utils::Slugify(branchName);
  // An empty slug would make the store's repository folder itself the session folder.
  if (!pullRequest && sessionName.empty()) {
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
  if (pullRequest) {
    checkoutPullRequest(*manager, branchName, *setup);
    return;
  }
  errors::Result<session::SessionInfo> opened = manager->CheckoutSession(branchName);
  if (!opened && errors::IsBranchNotFound(opened.error())) {
    checkoutRemoteBranch(*manager, branchName, opened.error(), *setup);
    return;
  }
  if (!opened) {
    printCheckoutRefusal(*manager, branchName, opened.error());
    return;
  }

  ui::Successf("✓ Checked out session: {}", opened->Name);
  printOpenedSession(*manager, *opened, {}, *setup, false);
}

}  // namespace

std::unique_ptr<cli::Command> newCheckoutCmd() {
  auto c = makeCommand("checkout <branch>", "Checkout an existing branch into a new worktree", kCheckoutLong,
                       cli::ArgRule::Exactly, 1, checkoutSession);
  c->AddBoolFlag(kNoSetupFlag, 0, false, kNoSetupUsage);
  c->CompleteArgs = completeBranchNames;
  return c;
}

}  // namespace cmd
