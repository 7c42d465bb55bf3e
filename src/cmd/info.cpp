// The info command: the program's paths, store counts and version.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {



void showInfo(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newInfoCmd() {
  return makeCommand("info", "Show tandrel configuration and paths", "", cli::ArgRule::None, 0, showInfo);
}

}  // namespace cmd
