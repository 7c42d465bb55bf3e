// The checkout command: an existing branch opened as a new session.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {



void checkoutSession(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newCheckoutCmd() {
  return makeCommand("checkout <branch>", "Checkout an existing branch into a new worktree", "", cli::ArgRule::Exactly, 1, checkoutSession);
}

}  // namespace cmd
