// Shell integration: whether the wrapper is active, the handoff of a folder to it, the
// instructions for installing it, and the wrapper scripts themselves.
#pragma once

#include <string>
#include <string_view>

#include "errors/errors.h"

namespace utils {

// The wrapper sets this to "1" for the program it runs.
inline constexpr const char* kShellWrapperVar = "TANDREL_SHELL_WRAPPER";
// The wrapper names in this variable an empty temporary file it made; the program
// writes the folder to move to into it, and the wrapper moves there once it ends.
inline constexpr const char* kHandoffFileVar = "TANDREL_HANDOFF_FILE";

// Printed after the "cd" line when the wrapper is not active.
inline constexpr std::string_view kInactiveNote = "💡 Note: Shell integration is not active.";

// True exactly when TANDREL_SHELL_WRAPPER is "1".
bool IsShellIntegrationActive();

// The last element of SHELL ("/opt/homebrew/bin/zsh" gives "zsh"); empty when unset.
std::string LoginShellName();
// The zsh, fish or bash instructions, chosen by the last element of SHELL (anything but
// zsh and fish counts as bash); no line break at the end.
std::string GetShellIntegrationInstructions();

// Takes the handoff file's path out of the environment, so that no program started from
// here on (git and its hooks, the command `work` runs) inherits it: only this program
// can name the folder the shell moves to. Later calls, and HandOffToWrapper, use the
// path taken by the first.
void ClaimHandoffFile();

// `word` as one word that can be pasted into bash, zsh or fish: unchanged when it holds
// only characters no shell treats specially, else in single quotes.
std::string ShellWord(std::string_view word);

// Writes `folder` (exactly, with no line break added) into the wrapper's handoff file.
// False when the wrapper named no file, so the folder must be printed instead; an error
// when it named one that is not an empty regular file of ours (it is left untouched).
errors::Result<bool> HandOffToWrapper(const std::string& folder);

// The shells shell-init prints a wrapper for.
inline constexpr std::string_view kInitShells[] = {"bash", "zsh", "fish", "powershell"};
// The shell shell-init serves when none is named: zsh when ZSH_VERSION is set or SHELL
// ends in zsh, else bash.
std::string_view DefaultInitShell();
// The wrapper for `shell` (one of kInitShells), followed by `completion`, the completion
// code for that shell, registered for the wrapper's command. Ends with a line break.
std::string InitScript(std::string_view shell, std::string_view completion);

}  // namespace utils
