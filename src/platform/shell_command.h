// Runs one line of shell script that the user approved (a session's setup or teardown
// command) through a POSIX shell, on the user's own terminal.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/errors.h"
#include "platform/process.h"

namespace platform {

// What the command's environment differs in from ours: variables set, and variables
// taken away (a name in both is set).
struct EnvChanges {
  std::vector<std::pair<std::string, std::string>> Set;
  std::vector<std::string> Unset;
};

// The POSIX shell commands run in: /bin/sh; on Windows the sh.exe of Git for Windows,
// found beside the git.exe on PATH (<git>\..\bin\sh.exe, <git>\..\..\bin\sh.exe or
// <git>\..\..\usr\bin\sh.exe). The error says what is missing.
errors::Result<std::string> PosixShell();

// Runs `sh -c <command>` in `dir` with our standard input, output and error, and waits.
// On POSIX the command runs in a process group of its own, which holds the terminal while
// it runs: ctrl-c or a hang-up at the terminal reaches the command and all it started,
// and is then recorded as ours (see interrupt.h) as if it had reached us. An interrupt
// that reaches us alone (a request to end) is passed on to the command's whole group.
// On Windows the console's ctrl-c reaches the command and us alike. Call it under an
// InterruptScope: the caller then asks Interrupted() and undoes what is left.
ProcessResult RunShellCommand(const std::string& command, const std::string& dir, const EnvChanges& env);

}  // namespace platform
