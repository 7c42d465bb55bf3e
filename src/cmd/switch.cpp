// The switch command: move into a session named on the command line.
#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "cmd/setup_commands.h"
#include "ui/console.h"
#include "ui/sink.h"

namespace cmd {
namespace {

constexpr const char* kSwitchLong = R"TXT(Switch to a specific session by name.

The session name can be a partial match or the full name.
If multiple sessions match, the first one is selected.

With --print-path, print only the session's folder and move nothing, for scripts:
cd "$(tandrel switch --print-path my-feature)")TXT";

constexpr const char* kPrintPathFlag = "print-path";

// The session's folder alone on standard output; messages to standard error.
void printSessionPath(const std::string& sessionName) {
  ui::ScopedSink messages(ui::StandardError());
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions");
  if (!sessions) {
    // No folder to print is no success for a script that goes there.
    ui::NoteFailure();
    return;
  }
  std::optional<session::SessionInfo> chosen = namedSessionOrReport(*sessions, sessionName);
  if (!chosen || !sessionFolderThereOrReport(*chosen)) return;
  ui::StandardOutput().Write(chosen->Path + "\n");
}

void switchSession(cli::Command& cmd, const std::vector<std::string>& args) {
  const std::string& sessionName = args.at(0);
  if (cmd.GetBool(kPrintPathFlag)) {
    printSessionPath(sessionName);
    return;
  }
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;

  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions");
  if (!sessions) return;

  std::optional<session::SessionInfo> chosen = namedSessionOrReport(*sessions, sessionName);
  if (!chosen) return;
  if (!sessionFolderThereOrReport(*chosen)) return;

  ui::Successf("✓ Switched to session: {}", chosen->Name);
  ui::PlainLine(fmt::format("Branch: {}", chosen->Branch));
  ui::PlainLine(fmt::format("Location: {}", chosen->Path));
  warnIfSetupIncomplete(*chosen);
  handoffDirectory(chosen->Path, InstructionsStyle::Plain);
}

}  // namespace

std::unique_ptr<cli::Command> newSwitchCmd() {
  auto c = makeCommand("switch <session>", "Switch to a specific session", kSwitchLong, cli::ArgRule::Exactly, 1,
                       switchSession);
  c->CompleteArgs = completeSessionNames;
  c->AddBoolFlag(kPrintPathFlag, 0, false, "print only the session's folder, and move nothing");
  return c;
}

}  // namespace cmd
