// The list command: pick a session in the selector and move into it.
#include "cmd/commands.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "session/manager.h"
#include "ui/console.h"
#include "ui/selector.h"
#include "utils/shell.h"

namespace cmd {
namespace {

void listSessions(cli::Command&, const std::vector<std::string>&) {
  errors::Result<std::string> cwd = platform::CurrentDir();
  if (!cwd.ok()) {
    ui::Error("✗ Failed to get current directory");
    return;
  }
  session::Manager manager = session::NewManager(*cwd);
  errors::Result<std::vector<git::SessionInfo>> sessions = manager.ListSessions();
  if (!sessions.ok()) {
    ui::Errorf("✗ Failed to list sessions: {}", sessions.error().Message());
    return;
  }
  if (sessions->empty()) {
    ui::Info("No active sessions");
    return;
  }

  ui::SessionSelector selector = ui::NewSessionSelector(std::move(*sessions));
  if (errors::Status st = platform::RunProgram(selector); !st.ok()) {
    ui::Errorf("✗ Failed to run selector: {}", st.error().Message());
    return;
  }
  if (selector.IsQuit()) return;
  std::optional<git::SessionInfo> chosen = selector.GetSelected();
  if (!chosen) return;

  ui::Successf("✓ Switched to session: {}", chosen->Name);
  ui::PlainLine("Branch: " + chosen->Branch);
  ui::PlainLine("Location: " + chosen->Path);
  utils::HandoffDirectory(chosen->Path, utils::InstructionsStyle::Plain);
}

}  // namespace

std::unique_ptr<cli::Command> newListCmd() {
  return makeCommand("list", "List and switch to sessions interactively", "", cli::ArgRule::None, 0, listSessions);
}

}  // namespace cmd
