// A session's setup and teardown commands as the commands run them: trust asked for,
// each command announced and run on the terminal, failures told with the way on.
#pragma once

#include "session/manager.h"
#include "session/repo_setup.h"

namespace cmd {

// How a session's setup commands went.
enum class SetupCommandsOutcome {
  Done,         // every command ran and succeeded (or there were none)
  Skipped,      // the project's commands were not approved, so they did not run
  Stopped,      // one failed: the session is marked and the lines say how to go on
  Interrupted,  // an interrupt came while one ran (nothing printed yet)
};

// Runs the setup commands in `session`: the project's (asking for approval on a
// terminal the first time), then the user's own. Each is announced with "⚙️  <command>".
// The first that fails stops the rest; the session is then marked setup-incomplete and
// "⚠️  Setup stopped: …" and "  Run it again with: tandrel setup <session>" are printed.
// The mark goes once every command ran and succeeded. Call it under an interrupt scope.
SetupCommandsOutcome runSetupCommands(session::Manager& manager, const session::RepoSetup& setup,
                                      const session::SessionInfo& session);

// The project's setup and teardown commands, each list under its heading ("  setup:"),
// one command a line.
void printProjectCommands(const session::RepoSetup& setup);

// Has cleanup's removals run the repository's teardown commands in each session first
// (unless `skip`, --no-teardown): the project's only when approved (else skipped with a
// warning), then the user's own. A failing one keeps the session.
void prepareTeardown(session::Manager& manager, bool skip);

// The tip after a removal that a failing teardown stopped.
void printTeardownTip(const std::string& sessionName);

// For switch: the warning again when the session's setup did not finish.
void warnIfSetupIncomplete(const session::SessionInfo& session);

// The flag of cleanup that skips the teardown commands.
inline constexpr const char* kNoTeardownFlag = "no-teardown";

}  // namespace cmd
