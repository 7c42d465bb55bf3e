// The directory handoff and the shell wrapper texts.
#pragma once

#include <string>
#include <string_view>

namespace utils {

// True exactly when TANDREL_SHELL_WRAPPER is "1".
bool IsShellIntegrationActive();
// True exactly when SHELL is "/bin/zsh" or "/usr/bin/zsh"; anything else counts as bash.
bool LoginShellIsZsh();
// The zsh or bash instructions, chosen by SHELL; no line break at the end.
std::string GetShellIntegrationInstructions();

// How a command prints the instructions after the note.
enum class InstructionsStyle {
  Info,   // create and checkout: in infoColor
  Plain,  // list and switch: plain
};
// The closing output of a command that moves the user: "\ncd <folder>\n", and the
// note with the instructions when the wrapper is not active.
void HandoffDirectory(const std::string& folder, InstructionsStyle style);

// The wrapper scripts printed by shell-init, each ending with a line break.
std::string_view BashInitScript();
std::string_view ZshInitScript();

}  // namespace utils
