// The switch command: move into a session named on the command line.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kSwitchLong = R"TXT(Switch to a specific session by name.

The session name can be a partial match or the full name.
If multiple sessions match, the first one is selected.)TXT";

void switchSession(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newSwitchCmd() {
  return makeCommand("switch <session>", "Switch to a specific session", kSwitchLong, cli::ArgRule::Exactly, 1, switchSession);
}

}  // namespace cmd
