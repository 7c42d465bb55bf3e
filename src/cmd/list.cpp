// The list command: pick a session in the selector and move into it.
#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "ui/console.h"

namespace cmd {
namespace {

void listSessions(cli::Command&, const std::vector<std::string>&) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;
  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions");
  if (!sessions) return;
  std::optional<session::SessionInfo> chosen = chooseSessionInSelector(*manager, std::move(*sessions));
  if (!chosen || !sessionFolderThereOrReport(*chosen)) return;

  ui::Successf("✓ Switched to session: {}", chosen->Name);
  ui::PlainLine("Branch: " + chosen->Branch);
  ui::PlainLine("Location: " + chosen->Path);
  handoffDirectory(chosen->Path, InstructionsStyle::Plain);
}

}  // namespace

std::unique_ptr<cli::Command> newListCmd() {
  return makeCommand("list", "List and switch to sessions interactively", "", cli::ArgRule::None, 0, listSessions);
}

}  // namespace cmd
