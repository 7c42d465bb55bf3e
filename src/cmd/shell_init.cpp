// The shell-init command: print the bash or zsh wrapper.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kShellInitLong = R"TXT(Output the shell integration script that enables automatic directory switching.

To install the shell integration:

For bash:
  echo 'eval "$(tandrel shell-init)"' >> ~/.bashrc
  source ~/.bashrc

For zsh:
  echo 'eval "$(tandrel shell-init)"' >> ~/.zshrc
  source ~/.zshrc)TXT";

void shellInit(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newShellInitCmd() {
  return makeCommand("shell-init", "Output shell integration script", kShellInitLong, cli::ArgRule::None, 0, shellInit);
}

}  // namespace cmd
