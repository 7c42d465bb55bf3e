// The work command: run a command inside a chosen session.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kWorkLong = R"TXT(Execute a command in a selected worktree session.

This command will:
1. Show an interactive list of all sessions
2. Let you select which session to work in
3. Execute the specified command in that session's directory

Examples:
  tandrel work make build
  tandrel work npm test
  tandrel work python script.py)TXT";

void workCommand(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newWorkCmd() {
  return makeCommand("work <command> [args...]", "Execute a command in a selected worktree session", kWorkLong, cli::ArgRule::AtLeast, 1, workCommand);
}

}  // namespace cmd
