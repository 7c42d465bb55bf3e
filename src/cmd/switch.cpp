// The switch command: move into a session named on the command line.
#include "cmd/commands.h"
#include "cmd/session_helpers.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kSwitchLong = R"TXT(Switch to a specific session by name.

The session name can be a partial match or the full name.
If multiple sessions match, the first one is selected.)TXT";

// The session the word names: the first whose name or branch is the word, else the first
// whose name contains it. Case-sensitive, and the word is taken exactly as typed.
const session::SessionInfo* findSession(const std::vector<session::SessionInfo>& sessions, const std::string& word) {
  for (const session::SessionInfo& s : sessions) {
    if (s.Name == word || s.Branch == word) return &s;
  }
  // Every name contains the empty word; it names nothing.
  if (word.empty()) return nullptr;
  for (const session::SessionInfo& s : sessions) {
    if (s.Name.find(word) != std::string::npos) return &s;
  }
  return nullptr;
}

void switchSession(cli::Command&, const std::vector<std::string>& args) {
  const std::string& sessionName = args.at(0);
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;

  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions");
  if (!sessions) return;

  const session::SessionInfo* chosen = findSession(*sessions, sessionName);
  if (chosen == nullptr) {
    ui::Errorf("✗ Session '{}' not found", sessionName);
    ui::Info("Available sessions:");
    for (const session::SessionInfo& s : *sessions) ui::PlainLine(fmt::format("  {} ({})", s.Name, s.Branch));
    return;
  }
  if (!sessionFolderThereOrReport(*chosen)) return;

  ui::Successf("✓ Switched to session: {}", chosen->Name);
  ui::PlainLine(fmt::format("Branch: {}", chosen->Branch));
  ui::PlainLine(fmt::format("Location: {}", chosen->Path));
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
