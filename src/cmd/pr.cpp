// The pr command: push the session's branch and open a pull request.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {



void createPullRequest(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newPRCmd() {
  return makeCommand("pr", "Create a pull request for the current session", "", cli::ArgRule::None, 0, createPullRequest);
}

}  // namespace cmd
