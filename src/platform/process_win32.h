// The Windows runner's own entry, for callers in platform/ that must write the command
// line themselves because the program does not read it by the C runtime's rules (cmd).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace platform {

// Runs `application` (a full path) with `commandLine` as it stands, in `dir`, and waits.
// An Interactive child has the console's ctrl-c to itself, unless `recordInterrupts`:
// then an interrupt scope of ours records it too (the child still gets it), so the step
// that ran the child knows to undo what it made.
ProcessResult RunCommandLine(const std::string& application, const std::string& commandLine, const std::string& dir,
                             OutputMode mode, bool recordInterrupts = false);

// The command line that runs a built-in word of cmd with its words: cmd /s /c and the
// name and words joined with blanks, for cmd to read by its own rules.
std::string ShellBuiltinCommandLine(const std::string& name, const std::vector<std::string>& args);

// The command line that hands a web address to the user's browser through cmd's start:
// an empty window title first, then the address quoted for cmd (a quote in it written
// %22). Nothing when cmd cannot carry it (a line break).
std::optional<std::string> BrowserCommandLine(std::string_view address);

// The full path of the command interpreter: %ComSpec% when it names a file, else
// cmd.exe in the system folder. Never looked up on PATH.
std::string CommandInterpreter();

}  // namespace platform
