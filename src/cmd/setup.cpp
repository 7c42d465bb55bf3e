// The setup command: set a session up again from the repository's own files, copying
// what is missing and running the setup commands.
#include <fmt/core.h>

#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "cmd/session_setup.h"
#include "cmd/setup_commands.h"
#include "platform/interrupt.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kSetupLong = R"TXT(Set up a session from the repository's .tandrel.yaml, .worktreeinclude and
.tandrel.local.yaml: copy the ignored files it lacks from the main worktree, and run
the setup commands again. A session whose setup stopped is set up by this command.

Without a session name: the session you are in.

Examples:
  tandrel setup                # The session you are in
  tandrel setup my-feature     # A session by name)TXT";

// The session named on the command line, else the one the folder is in.
std::optional<session::SessionInfo> sessionToSetUp(session::Manager& manager, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(manager, "No active sessions");
    if (!sessions) return std::nullopt;
    return namedSessionOrReport(*sessions, args[0]);
  }
  errors::Result<std::optional<session::SessionInfo>> current = manager.EnclosingSession();
  if (!current.ok()) {
    if (!reportedOutsideRepository(current.error())) ui::Errorf("✗ Failed to list sessions: {}", current.error().Message());
    return std::nullopt;
  }
  if (!current->has_value()) {
    ui::Error("✗ Not in a session");
    ui::Info("  Name one: tandrel setup <session>");
    return std::nullopt;
  }
  return **current;
}

void setupCommand(cli::Command&, const std::vector<std::string>& args) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  std::optional<session::SessionInfo> target = sessionToSetUp(*manager, args);
  if (!target) return;
  if (!sessionFolderThereOrReport(*target)) return;
  if (manager->IsMainWorktree(target->Path)) {
    ui::Errorf("✗ Cannot set up the main session: {} is where sessions copy their files from", target->Path);
    return;
  }
  std::optional<session::RepoSetup> setup = loadSetupOrReport(*manager, false, "");
  if (!setup) return;

  // An interrupt ends the copy at its next file, or the command that runs; what was set
  // up until then stays, and the session stays marked.
  platform::InterruptScope interrupts;
  if (!setup->Copy.empty()) {
    session::CopyResult copied = copyIntoSession(*manager, *setup, target->Path);
    if (copied.Interrupted || platform::Interrupted()) {
      ui::Errorf("✗ Setup of {} interrupted", target->Name);
      return;
    }
  }
  SetupCommandsOutcome outcome = runSetupCommands(*manager, *setup, *target);
  if (outcome == SetupCommandsOutcome::Interrupted) {
    ui::Errorf("✗ Setup of {} interrupted", target->Name);
    return;
  }
  if (outcome == SetupCommandsOutcome::Done) ui::Successf("✓ Set up session: {}", target->Name);
  // A stopped setup told its own lines; the run failed all the same.
  if (outcome == SetupCommandsOutcome::Stopped) ui::NoteFailure();
}

}  // namespace

std::unique_ptr<cli::Command> newSetupCmd() {
  auto c = makeCommand("setup [session]", "Copy missing files and run the setup commands in a session", kSetupLong,
                       cli::ArgRule::AtMost, 1, setupCommand);
  c->CompleteArgs = completeSessionNames;
  return c;
}

}  // namespace cmd
