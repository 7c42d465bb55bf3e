// The work command: run a command inside a chosen session.
#include <algorithm>
#include <array>
#include <string_view>

#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "platform/process.h"
#include "session/manager.h"
#include "text/text.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kWorkLong = R"TXT(Execute a command in a selected worktree session.

This command will:
1. Show an interactive list of all sessions
2. Let you select which session to work in
3. Execute the specified command in that session's directory

Examples:
  tandrel work make build
  tandrel work npm test
  tandrel work python script.py
  tandrel work -s my-feature -- npm test --watch)TXT";

constexpr const char* kSessionFlag = "session";

// Words that only the command interpreter knows, so they cannot be started as programs.
constexpr std::array<std::string_view, 8> kShellBuiltins = {"dir", "cd", "echo", "type", "set", "if", "for", "call"};

bool isShellBuiltin(const std::string& name) {
  std::string lower = text::AsciiLower(name);
  return std::find(kShellBuiltins.begin(), kShellBuiltins.end(), lower) != kShellBuiltins.end();
}

// The child uses our own terminal: ctrl-c reaches it while we wait, and its failure is
// ours. The interpreter gets the words as words: what the user typed is never run as script.
platform::ProcessResult executeInDir(const std::string& dir, const std::string& name,
                                     const std::vector<std::string>& args) {
  if (isShellBuiltin(name)) return platform::RunShellBuiltin(name, args, dir);
  return platform::RunProcess(name, args, dir, platform::OutputMode::Interactive);
}

// The session named with --session, or the one picked in the list.
std::optional<session::SessionInfo> sessionToWorkIn(const cli::Command& cmd, session::Manager& manager) {
  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(manager, "No active sessions");
  if (!sessions) return std::nullopt;
  if (cmd.Changed(kSessionFlag)) return namedSessionOrReport(*sessions, cmd.GetString(kSessionFlag));
  return chooseSessionInSelector(manager, std::move(*sessions));
}

void workCommand(cli::Command& cmd, const std::vector<std::string>& args) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  std::optional<session::SessionInfo> chosen = sessionToWorkIn(cmd, *manager);
  if (!chosen) return;

  const std::string& commandName = args[0];
  std::vector<std::string> commandArgs(args.begin() + 1, args.end());
  ui::Infof("→ Executing in session '{}': {} {}", chosen->Name, commandName, text::Join(commandArgs, " "));
  ui::Infof("  Location: {}", chosen->Path);
  ui::PlainLine();

  platform::ProcessResult run = executeInDir(chosen->Path, commandName, commandArgs);
  if (!run.ok()) {
    ui::Errorf("✗ Command execution failed: {}", run.error->Message());
    // As a shell would end: the command's own status, 128 + N for signal N, 127 for a
    // command not found.
    cmd.SetExitStatus(run.shellStatus);
  }
}

}  // namespace

std::unique_ptr<cli::Command> newWorkCmd() {
  auto c = makeCommand("work <command> [args...]", "Execute a command in a selected worktree session", kWorkLong,
                       cli::ArgRule::AtLeast, 1, workCommand);
  cli::Flag& session = c->AddStringFlag(kSessionFlag, 's', "name", "",
                                        "Session to run in, named as for switch (no list is shown)");
  session.completeValue = [](const std::vector<std::string>&, const std::string& toComplete) {
    return completeSessionNames({}, toComplete);
  };
  return c;
}

}  // namespace cmd
