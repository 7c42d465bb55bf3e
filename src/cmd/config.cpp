// The config command and its path and init subcommands.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

void showConfig(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }
void showConfigPath(cli::Command&, const std::vector<std::string>&) {
  ui::Error("✗ This command is not available yet");
}
void initConfig(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newConfigCmd() {
  auto c = makeCommand("config", "Show tandrel configuration", "", cli::ArgRule::None, 0, showConfig);
  c->AddCommand(makeCommand("path", "Show config file path", "", cli::ArgRule::None, 0, showConfigPath));
  c->AddCommand(makeCommand("init", "Create default config file", "", cli::ArgRule::None, 0, initConfig));
  return c;
}

}  // namespace cmd
