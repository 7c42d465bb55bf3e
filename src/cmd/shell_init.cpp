// The shell-init command: print the bash or zsh wrapper.
#include "cmd/commands.h"
#include "platform/env.h"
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
  source ~/.zshrc)TXT";

// Prints the wrapper for the shell it is evaluated in: zsh when run from zsh (ZSH_VERSION
// reaches it only if exported) or when zsh is the login shell, bash otherwise. The script
// goes out exactly as stored, never coloured.
void shellInit(cli::Command&, const std::vector<std::string>&) {
  bool zsh = !platform::Getenv("ZSH_VERSION").empty() || utils::LoginShellIsZsh();
  ui::Plain(zsh ? utils::ZshInitScript() : utils::BashInitScript());
}

}  // namespace

std::unique_ptr<cli::Command> newShellInitCmd() {
  return makeCommand("shell-init", "Output shell integration script", kShellInitLong, cli::ArgRule::None, 0, shellInit);
}

}  // namespace cmd
