// Running a session's setup and teardown commands: each one line for a POSIX shell, in
// the session's folder, with the session's facts in its environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"
#include "platform/shell_command.h"
#include "session/store.h"

namespace session {

// The port a session's servers can listen on, the same for the session's name on every
// run and machine: 10000 + (the 32-bit FNV-1a hash of the name's bytes) mod 10000, so
// 10000 to 19999.
int SessionPort(std::string_view sessionName);

// What the commands find in their environment: TANDREL_SESSION, TANDREL_BRANCH,
// TANDREL_SESSION_PATH, TANDREL_MAIN_PATH and TANDREL_PORT, and no TANDREL_HANDOFF_FILE
// (the shell's handoff is ours alone to write).
platform::EnvChanges SessionCommandEnvironment(const SessionInfo& session, const std::string& mainPath);

// How one command ended.
struct CommandRun {
  int Status = 0;                       // the status a shell gives for it
  std::optional<errors::Error> error;   // it failed, or could not start
  bool Interrupted = false;             // an interrupt came while it ran
  bool Started = true;                  // false: the shell could not be started (error says why)
  bool ok() const { return !error.has_value() && !Interrupted; }
};

// Runs `command` in the session's folder on the user's terminal (see
// platform::RunShellCommand). Call it under an interrupt scope.
CommandRun RunSessionCommand(const std::string& command, const SessionInfo& session, const std::string& mainPath);

// The SHA-256 of the two lists in a form that no other pair of lists shares: a line per
// list with its name and its number of entries, then each entry as its length in bytes,
// a colon, and its bytes. Empty when the digest could not be computed.
std::string CommandListsDigest(const std::vector<std::string>& setup, const std::vector<std::string>& teardown);

}  // namespace session
