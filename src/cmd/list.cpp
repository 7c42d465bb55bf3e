// The list command: pick a session in the selector and move into it.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {



void listSessions(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newListCmd() {
  return makeCommand("list", "List and switch to sessions interactively", "", cli::ArgRule::None, 0, listSessions);
}

}  // namespace cmd
