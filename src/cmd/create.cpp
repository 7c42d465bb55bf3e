// The create command, also the root's own: ask for a description and make a session.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {

void createSession(cli::Command&, const std::vector<std::string>&) {
  ui::Error("✗ This command is not available yet");
}

std::unique_ptr<cli::Command> newCreateCmd() {
  return makeCommand("create", "Create a new session", "", cli::ArgRule::None, 0, createSession);
}

}  // namespace cmd
