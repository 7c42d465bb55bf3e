// The switch command: move into a session named on the command line.
#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "cmd/setup_commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kSwitchLong = R"TXT(Switch to a specific session by name.

The session name can be a partial match or the full name.
If multiple sessions match, the first one is selected.)TXT";

void switchSession(cli::Command&, const std::vector<std::string>& args) {
  const std::string& sessionName = args.at(0);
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
  return c;
}

}  // namespace cmd
