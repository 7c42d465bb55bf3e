// The cleanup command: remove one session, a chosen one, or all of them.
#include <array>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "git/run.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kCleanupLong = R"TXT(Remove a worktree session and optionally delete its associated branch.

Without arguments: Shows an interactive list of sessions to cleanup
With session name: Removes the specified session
With --all flag: Removes all worktrees except main/master (bulk cleanup)

Examples:
  tandrel cleanup                  # Interactive selection
  tandrel cleanup my-feature       # Remove specific session
  tandrel cleanup --all            # Remove all worktrees (with confirmation))TXT";

// A y/N answer: yes only for a line that lowers to exactly "y"; no line is no.
bool readYes() {
  std::optional<std::string> line = ReadLine();
  return line && (*line == "y" || *line == "Y");
}

// Makes "main", or failing that "master", the branch of the working folder.
void switchToMainBranch() {
  static constexpr std::array<const char*, 2> kBranches{"main", "master"};
  for (const char* branch : kBranches) {
    // Combined mode keeps git's messages off the screen; they are not shown.
    if (git::Run("", platform::OutputMode::Combined, {"checkout", branch}).ok()) {
      ui::Successf("✓ Switched to {} branch", branch);
      return;
    }
  }
  ui::Info("ℹ Could not switch to main/master branch");
}

void cleanupAllSessions(const session::Manager& manager, const std::vector<git::SessionInfo>& sessions) {
  std::vector<git::SessionInfo> worktreeSessions;
  for (const git::SessionInfo& s : sessions) {
    if (s.Name == "main" || s.Branch == "main" || s.Branch == "master") continue;
    worktreeSessions.push_back(s);
  }
  if (worktreeSessions.empty()) {
    ui::Info("No worktree sessions to cleanup");
    return;
  }

  ui::Title("⚠️  You are about to remove the following worktrees:");
  ui::PlainLine();
  for (const git::SessionInfo& s : worktreeSessions) ui::Infof("  • {} ({})", s.Name, s.Branch);
  ui::PlainLine();
  ui::Plain("Press Enter to continue or Ctrl+C to cancel...");
  if (!ReadLine()) return;

  ui::PlainLine();
  ui::Plain("Delete associated branches as well? (y/N): ");
  bool deleteBranches = readYes();
  ui::PlainLine();

  size_t successCount = 0;
  bool shellFolderRemoved = false;
  for (const git::SessionInfo& s : worktreeSessions) {
    bool shellInSession = workingFolderIsIn(s.Path);
    if (errors::Status removed = manager.RemoveSession(s.Path, deleteBranches, s.Branch); !removed) {
      ui::Errorf("✗ Failed to remove {}: {}", s.Name, removed.error().Message());
      continue;
    }
    ui::Successf("✓ Successfully removed: {}", s.Name);
    ++successCount;
    shellFolderRemoved = shellFolderRemoved || shellInSession;
  }

  ui::PlainLine();
  if (successCount == worktreeSessions.size()) {
    ui::Successf("✅ All {} worktrees removed successfully!", successCount);
  } else {
    ui::Infof("Removed {} out of {} worktrees", successCount, worktreeSessions.size());
  }
  switchToMainBranch();
  // The shell stood in a folder that is gone: move it to the main worktree.
  if (shellFolderRemoved) handoffDirectory(manager.MainRepoPath(), InstructionsStyle::Plain);
}

// The numbered list; the chosen session's name, or nothing when the user quit or
// typed something that is not a number in the list (already reported).
std::optional<std::string> chooseSession(const std::vector<git::SessionInfo>& sessions) {
  ui::Title("🗑️  Select session to cleanup:");
  ui::PlainLine();
  for (size_t i = 0; i < sessions.size(); ++i) {
    ui::Infof("  {}. {} ({})", i + 1, sessions[i].Name, sessions[i].Branch);
  }
  ui::PlainLine();
  ui::Plain("Enter number (or q to quit): ");
  std::optional<std::string> line = ReadLine();
  if (!line) return std::nullopt;
  std::string input = Trim(*line);
  if (input.empty() || input == "q") return std::nullopt;
  std::optional<long long> choice = ParseLeadingInt(input);
  if (!choice || *choice < 1 || *choice > static_cast<long long>(sessions.size())) {
    ui::Error("✗ Invalid selection");
    return std::nullopt;
  }
  return sessions[static_cast<size_t>(*choice - 1)].Name;
}

void cleanupSession(cli::Command& cmd, const std::vector<std::string>& args) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;

  std::optional<std::vector<git::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions to cleanup");
  if (!sessions) return;

  // Removals run from the main folder: the working folder may be a session that goes,
  // and git cannot delete its branch from a folder that no longer exists.
  session::Manager remover = session::NewManager(manager->MainRepoPath());
  if (cmd.GetBool("all")) {
    cleanupAllSessions(remover, *sessions);
    return;
  }

  std::string sessionName;
  if (!args.empty()) {
    sessionName = args[0];
  } else {
    std::optional<std::string> chosen = chooseSession(*sessions);
    if (!chosen) return;
    sessionName = *chosen;
  }

  // The number only names the session: the first entry of that name is the one removed.
  const git::SessionInfo* target = nullptr;
  for (const git::SessionInfo& s : *sessions) {
    if (s.Name == sessionName) {
      target = &s;
      break;
    }
  }
  if (target == nullptr) {
    ui::Errorf("✗ Session not found: {}", sessionName);
    return;
  }

  ui::Plain(fmt::format("Delete branch {}? (y/N): ", target->Branch));
  bool deleteBranch = readYes();
  bool shellInSession = workingFolderIsIn(target->Path);
  if (errors::Status removed = remover.RemoveSession(target->Path, deleteBranch, target->Branch); !removed) {
    ui::Errorf("✗ Failed to cleanup session: {}", removed.error().Message());
    return;
  }
  ui::Successf("✓ Cleaned up session: {}", sessionName);
  // The shell stood in a folder that is gone: move it to the main worktree.
  if (shellInSession) handoffDirectory(remover.MainRepoPath(), InstructionsStyle::Plain);
}

}  // namespace

std::unique_ptr<cli::Command> newCleanupCmd() {
  auto c = makeCommand("cleanup [session-name]", "Remove worktree and optionally delete branch", kCleanupLong,
                       cli::ArgRule::AtMost, 1, cleanupSession);
  c->AddBoolFlag("all", 0, false, "Remove ALL worktrees except main/master (bulk cleanup)");
  c->CompleteArgs = completeSessionNames;
  return c;
}

}  // namespace cmd
