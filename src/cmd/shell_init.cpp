// The shell-init command: print the shell wrapper with its completion.
#include "cmd/commands.h"
#include "ui/console.h"
#include "utils/shell.h"

namespace cmd {
namespace {

constexpr const char* kShellInitLong =
    R"TXT(Output the shell integration script that enables automatic directory switching.

To install the shell integration:

For bash:
  echo 'eval "$(tandrel shell-init)"' >> ~/.bashrc
  source ~/.bashrc

For zsh:
  echo 'eval "$(tandrel shell-init)"' >> ~/.zshrc
  source ~/.zshrc

For fish:
  echo 'tandrel shell-init fish | source' >> ~/.config/fish/config.fish
  source ~/.config/fish/config.fish

For PowerShell:
  Add-Content $PROFILE 'tandrel shell-init powershell | Out-String | Invoke-Expression'
  . $PROFILE

Naming the shell (bash, zsh, fish or powershell) is the surest form for a startup
file; without it the script is for zsh when SHELL names zsh, else for bash.)TXT";

// Prints the wrapper for the named shell, or for the one it is most likely evaluated in.
// The script goes out exactly as made, never coloured.
void shellInit(cli::Command& cmd, const std::vector<std::string>& args) {
  std::string_view shell = args.empty() ? utils::DefaultInitShell() : std::string_view(args[0]);
  ui::Exact(utils::InitScript(shell, cli::WrapperCompletion(cmd, shell)));
}

}  // namespace

std::unique_ptr<cli::Command> newShellInitCmd() {
  auto c = makeCommand("shell-init [bash|zsh|fish|powershell]", "Output shell integration script", kShellInitLong,
                       cli::ArgRule::AtMost, 1, shellInit);
  c->ValidArgs.assign(std::begin(utils::kInitShells), std::end(utils::kInitShells));
  return c;
}

}  // namespace cmd
