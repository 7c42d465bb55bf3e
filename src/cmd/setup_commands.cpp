// Setup and teardown commands: trust, announcing and running them, and telling failures.
#include "cmd/setup_commands.h"

#include <fmt/core.h>

#include <memory>

#include "cmd/input.h"
#include "platform/env.h"
#include "platform/interrupt.h"
#include "session/session_commands.h"
#include "session/setup_marker.h"
#include "session/trust.h"
#include "ui/console.h"
#include "ui/sink.h"

namespace cmd {
namespace {

// The commands of one list, under their heading.
void printList(std::string_view heading, const std::vector<std::string>& commands) {
  if (commands.empty()) return;
  ui::PlainLine(fmt::format("  {}:", heading));
  for (const std::string& c : commands) ui::PlainLine(fmt::format("    {}", c));
}

// Why the project's commands did not run, and the command that approves them: on
// standard error, where a script's reader still sees it.
void warnNotApproved(const session::RepoSetup& setup, session::Trust trust, std::string_view what) {
  ui::ScopedSink toError(ui::StandardError());
  if (trust == session::Trust::Changed) {
    ui::Warningf("⚠️  Skipped the {} from {}: they changed since you approved them", what, setup.ProjectSource);
  } else {
    ui::Warningf("⚠️  Skipped the {} from {}: they are not approved for this repository", what, setup.ProjectSource);
  }
  ui::Info("  Review and approve them with: tandrel trust");
}

// Why the setup stopped, and the command that runs it again.
void printSetupStopped(const session::SessionInfo& session, const std::string& reason) {
  ui::Warningf("⚠️  Setup stopped: {}", reason);
  ui::Infof("  Run it again with: tandrel setup {}", session.Name);
}

// Whether the project's commands may run now: approved before, or approved now by the
// user on a terminal. A file of approvals that cannot be read approves nothing.
bool projectCommandsApproved(session::Manager& manager, const session::RepoSetup& setup) {
  errors::Result<std::string> mainPath = manager.MainRepoPath();
  if (!mainPath.ok()) return false;
  errors::Result<session::Trust> trust = session::TrustOf(*mainPath, setup.ProjectSetup, setup.ProjectTeardown);
  if (!trust.ok()) {
    ui::ScopedSink toError(ui::StandardError());
    ui::Warningf("⚠️  Skipped the setup commands from {}: {}", setup.ProjectSource, trust.error().Message());
    return false;
  }
  if (*trust == session::Trust::Approved) return true;
  if (!platform::IsTerminal(0)) {
    warnNotApproved(setup, *trust, "setup commands");
    return false;
  }
  if (*trust == session::Trust::Changed) {
    ui::Warningf("⚠️  The commands in {} changed since you approved them:", setup.ProjectSource);
  } else {
    ui::Titlef("📜 {} asks to run these commands:", setup.ProjectSource);
  }
  printProjectCommands(setup);
  ui::Plain(fmt::format("Run these commands from {}? (y/N): ", setup.ProjectSource));
  bool yes = false;
  {
    // The session is made already: ctrl-c at the question takes it back at once.
    platform::InterruptibleReads reads;
    yes = ReadYes();
  }
  if (platform::Interrupted()) {
    ui::PlainLine();
    return false;
  }
  if (!yes) {
    ui::Infof("💡 Skipped the commands from {}; approve them with: tandrel trust", setup.ProjectSource);
    return false;
  }
  if (errors::Status approved = session::Approve(*mainPath, setup.ProjectSetup, setup.ProjectTeardown);
      !approved.ok()) {
    // The answer stands for this run; it is asked again next time.
    ui::Warningf("⚠️  Could not remember the approval: {}", approved.error().Message());
  }
  return true;
}

// The first of `commands` that failed in `session`, announcing each; nothing when all
// succeeded.
std::optional<std::pair<std::string, session::CommandRun>> runEach(const std::vector<std::string>& commands,
                                                                   const session::SessionInfo& session,
                                                                   const std::string& mainPath) {
  for (const std::string& command : commands) {
    ui::Infof("⚙️  {}", command);
    session::CommandRun run = session::RunSessionCommand(command, session, mainPath);
    if (!run.ok()) return std::make_pair(command, run);
  }
  return std::nullopt;
}

// What became of a command that failed: "'npm ci' exited with status 1".
std::string whatFailed(const std::string& command, const session::CommandRun& run) {
  if (!run.Started) return fmt::format("'{}' could not run: {}", command, run.error->Message());
  return fmt::format("'{}' exited with status {}", command, run.Status);
}

}  // namespace

void printProjectCommands(const session::RepoSetup& setup) {
  printList("setup", setup.ProjectSetup);
  printList("teardown", setup.ProjectTeardown);
}

SetupCommandsOutcome runSetupCommands(session::Manager& manager, const session::RepoSetup& setup,
                                      const session::SessionInfo& session) {
  const bool hasProject = !setup.ProjectSetup.empty();
  if (!hasProject && setup.LocalSetup.empty()) {
    (void)session::ClearSetupIncomplete(session.Path);
    return SetupCommandsOutcome::Done;
  }
  errors::Result<std::string> main = manager.MainRepoPath();
  const std::string mainPath = main.ok() ? *main : std::string();
  const bool runProject = hasProject && projectCommandsApproved(manager, setup);
  if (platform::Interrupted()) return SetupCommandsOutcome::Interrupted;

  std::vector<std::string> commands;
  if (runProject) commands = setup.ProjectSetup;
  commands.insert(commands.end(), setup.LocalSetup.begin(), setup.LocalSetup.end());
  // Marked while they run, so a run that is killed leaves the session marked too.
  if (!commands.empty()) (void)session::MarkSetupIncomplete(session.Path, "the setup commands did not finish");
  std::optional<std::pair<std::string, session::CommandRun>> failed = runEach(commands, session, mainPath);
  if (failed && failed->second.Interrupted) return SetupCommandsOutcome::Interrupted;
  if (failed) {
    const std::string reason = whatFailed(failed->first, failed->second);
    printSetupStopped(session, reason);
    if (errors::Status mark = session::MarkSetupIncomplete(session.Path, reason); !mark.ok()) {
      ui::Warningf("⚠️  Could not mark the session's setup as incomplete: {}", mark.error().Message());
    }
    return SetupCommandsOutcome::Stopped;
  }
  // Commands that were skipped are still to run: the mark a failure left stays.
  if (hasProject && !runProject) return SetupCommandsOutcome::Skipped;
  if (errors::Status cleared = session::ClearSetupIncomplete(session.Path); !cleared.ok()) {
    ui::Warningf("⚠️  Could not clear the session's setup-incomplete mark: {}", cleared.error().Message());
  }
  return SetupCommandsOutcome::Done;
}

void prepareTeardown(session::Manager& manager, bool skip) {
  if (skip) return;
  // The files are read once, at the first removal, and only when one is made.
  auto loaded = std::make_shared<std::optional<errors::Result<session::RepoSetup>>>();
  auto approved = std::make_shared<std::optional<bool>>();
  manager.SetBeforeRemoval([&manager, loaded, approved](const session::SessionInfo& session) -> errors::Status {
    if (!loaded->has_value()) *loaded = manager.LoadRepoSetup();
    const errors::Result<session::RepoSetup>& setup = **loaded;
    if (!setup.ok()) {
      return errors::Error(fmt::format("teardown not run: {}; nothing was removed", setup.error().Message()));
    }
    std::vector<std::string> commands;
    if (!setup->ProjectTeardown.empty()) {
      if (!approved->has_value()) {
        errors::Result<std::string> mainPath = manager.MainRepoPath();
        errors::Result<session::Trust> trust =
            mainPath.ok() ? session::TrustOf(*mainPath, setup->ProjectSetup, setup->ProjectTeardown)
                          : errors::Result<session::Trust>(mainPath.error());
        *approved = trust.ok() && *trust == session::Trust::Approved;
        if (!**approved) warnNotApproved(*setup, trust.ok() ? *trust : session::Trust::NotApproved, "teardown commands");
      }
      if (**approved) commands = setup->ProjectTeardown;
    }
    commands.insert(commands.end(), setup->LocalTeardown.begin(), setup->LocalTeardown.end());
    errors::Result<std::string> mainPath = manager.MainRepoPath();
    std::optional<std::pair<std::string, session::CommandRun>> failed =
        runEach(commands, session, mainPath.ok() ? *mainPath : std::string());
    if (!failed || failed->second.Interrupted) return {};
    return errors::Error(fmt::format("teardown {}; nothing was removed", whatFailed(failed->first, failed->second)));
  });
}

void printTeardownTip(const std::string& sessionName) {
  ui::Infof("  Tip: remove it without running its teardown: tandrel cleanup --{} {}", kNoTeardownFlag, sessionName);
}

void warnIfSetupIncomplete(const session::SessionInfo& session) {
  std::optional<std::string> reason = session::SetupIncompleteReason(session.Path);
  if (reason) printSetupStopped(session, *reason);
}

}  // namespace cmd
