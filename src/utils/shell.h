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

// How a command prints the note and the instructions after it.
enum class InstructionsStyle {
  Info,            // create: both in infoColor, each reset before its line break
  InfoFormatNote,  // checkout: the same, but the note's line break inside its colour
  Plain,           // list and switch: the note in infoColor, the instructions plain
};
// The closing output of a command that moves the user: "\ncd <folder>\n", and the
// note with the instructions when the wrapper is not active.
void HandoffDirectory(const std::string& folder, InstructionsStyle style);

// `word` as one word that can be pasted into bash, zsh or fish: unchanged when it holds
// only characters no shell treats specially, else in single quotes.
std::string ShellWord(std::string_view word);

// The wrapper scripts printed by shell-init, each ending with a line break.
std::string_view BashInitScript();
std::string_view ZshInitScript();

}  // namespace utils
