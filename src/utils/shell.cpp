// Shell integration: the handoff file, the instructions and the wrapper scripts.
#include "utils/shell.h"

#include <optional>

#include "platform/env.h"
#include "platform/files.h"
#include "shell/scripts.h"

namespace utils {

namespace {

constexpr std::string_view kZshInstructions =
    "To enable automatic directory switching, add this to your ~/.zshrc:\n"
    "  eval \"$(tandrel shell-init)\"\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.zshrc";

constexpr std::string_view kBashInstructions =
    "To enable automatic directory switching, add this to your ~/.bashrc:\n"
    "  eval \"$(tandrel shell-init)\"\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.bashrc";

constexpr std::string_view kFishInstructions =
    "To enable automatic directory switching, add this to your ~/.config/fish/config.fish:\n"
    "  tandrel shell-init fish | source\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.config/fish/config.fish";

// The handoff file's path as the first look at the environment found it.
const std::optional<std::string>& handoffFile() {
  static const std::optional<std::string> file = []() -> std::optional<std::string> {
    std::string path = platform::Getenv(kHandoffFileVar);
    platform::Unsetenv(kHandoffFileVar);
    if (path.empty()) return std::nullopt;
    return path;
  }();
  return file;
}

}  // namespace

bool IsShellIntegrationActive() { return platform::Getenv(kShellWrapperVar) == "1"; }

std::string LoginShellName() {
  std::string shell = platform::Getenv("SHELL");
  return shell.empty() ? shell : platform::BaseName(shell);
}

std::string GetShellIntegrationInstructions() {
  std::string shell = LoginShellName();
  if (shell == "zsh") return std::string(kZshInstructions);
  if (shell == "fish") return std::string(kFishInstructions);
  return std::string(kBashInstructions);
}

void ClaimHandoffFile() { (void)handoffFile(); }

errors::Result<bool> HandOffToWrapper(const std::string& folder) {
  const std::optional<std::string>& file = handoffFile();
  if (!file) return false;
  if (errors::Status written = platform::WriteIntoOwnEmptyFile(*file, folder); !written) return written.error();
  return true;
}

std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./@+=:,-";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  // Within single quotes only the quote itself ends the word: close, escape it, reopen.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string_view DefaultInitShell() {
  // ZSH_VERSION reaches us only when the user exported it; SHELL names the login shell
  // wherever it is installed (Homebrew, Nix, /usr/local).
  if (!platform::Getenv("ZSH_VERSION").empty() || LoginShellName() == "zsh") return "zsh";
  return "bash";
}

// The wrappers are the scripts src/shell/wrapper.<shell>; how they work is told there.
std::string InitScript(std::string_view shell, std::string_view completion) {
  std::string_view wrapper = shell::kWrapperBash;
  if (shell == "zsh") wrapper = shell::kWrapperZsh;
  if (shell == "fish") wrapper = shell::kWrapperFish;
  if (shell == "powershell") wrapper = shell::kWrapperPs1;
  std::string script = std::string(wrapper) + "\n" + std::string(completion);
  // compdef exists only once compinit has run: the wrapper registers the completion then.
  if (shell == "zsh") script += shell::kWrapperRegistrationZsh;
  return script;
}

}  // namespace utils
