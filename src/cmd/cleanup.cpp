// The cleanup command: remove one session, a chosen one, or all of them.
#include "cmd/cleanup.h"
#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "cmd/setup_commands.h"
#include "platform/files.h"
#include "text/text.h"
#include "ui/console.h"
#include "utils/shell.h"

namespace cmd {
namespace {

constexpr const char* kCleanupLong = R"TXT(Remove a worktree session and optionally delete its associated branch.

Without arguments: Shows an interactive list of sessions to cleanup
With session name: Removes the specified session
With --all flag: Removes all worktrees except main/master (bulk cleanup)
With --merged flag: Removes the sessions whose work is finished (merged, squash-merged,
  upstream gone, pull request merged or closed); --dry-run only lists them

Examples:
  tandrel cleanup                  # Interactive selection
  tandrel cleanup my-feature       # Remove specific session
  tandrel cleanup --all            # Remove all worktrees (with confirmation)
  tandrel cleanup --merged         # Remove finished sessions (with confirmation))TXT";


// Makes the main branch the branch of the working folder. git's reasons are not shown;
// the line says it could not be done.
void switchToMainBranch(session::Manager& manager) {
  errors::Result<std::string> branch = manager.SwitchToMainBranch();
  if (branch) {
    ui::Successf("✓ Switched to {} branch", *branch);
  } else {
    ui::Info("ℹ Could not switch to main/master branch");
  }
}

// Under a session's entry in a list: that its folder is gone, when it is.
void printWhenMissing(const session::SessionInfo& s) {
  if (platform::EntryAt(s.Path) != platform::EntryType::None) return;
  ui::Info("     missing: its folder is gone, cleanup removes git's record of it");
}

}  // namespace

void printRefusal(const std::string& sessionName, const std::string& prefix, const session::SessionRemoval& removal) {
  if (removal.Running.empty()) {
    ui::Errorf("{}{}", prefix, removal.error->Message());
    if (removal.StoppedBeforeRemoval) printTeardownTip(sessionName);
    return;
  }
  for (const session::RunningProcess& p : removal.Running) {
    ui::Errorf("✗ {} (pid {}) is running in {}", p.Program, p.Pid, sessionName);
  }
}

void printKeptWork(const std::string& sessionName, const std::string& branch, const session::SessionRemoval& removal) {
  if (!removal.PutBackFrom.empty()) {
    ui::Infof("💡 Put the uncommitted changes of {} back in place from stash {}", sessionName, removal.PutBackFrom);
  }
  if (!removal.StashCommit.empty()) {
    ui::Recoveryf("💡 Saved uncommitted changes of {} in stash {}; get them back with: git stash apply {}", sessionName,
                  removal.StashCommit, removal.StashCommit);
  }
  if (!removal.TrashFolder.empty()) {
    ui::Infof("💡 {} was half-removed already; moved what was left of it to {}", sessionName, removal.TrashFolder);
  }
  if (!removal.DeletedBranchCommit.empty()) {
    // git branch reads a name that starts with "-" as an option.
    std::string restore = branch.starts_with('-') ? "git update-ref " + utils::ShellWord("refs/heads/" + branch)
                                                  : "git branch " + utils::ShellWord(branch);
    ui::Recoveryf("💡 Deleted unmerged branch {} at {}; get it back with: {} {}", branch, removal.DeletedBranchCommit,
                  restore, removal.DeletedBranchCommit);
  }
}

namespace {

void cleanupAllSessions(session::Manager& manager, const std::vector<session::SessionInfo>& sessions) {
  std::vector<session::SessionInfo> worktreeSessions;
  for (const session::SessionInfo& s : sessions) {
    if (s.Name == session::kMainSessionName || s.Branch == "main" || s.Branch == "master") continue;
    worktreeSessions.push_back(s);
  }
  if (worktreeSessions.empty()) {
    ui::Info("No worktree sessions to cleanup");
    return;
  }

  ui::Title("⚠️  You are about to remove the following worktrees:");
  ui::PlainLine();
  for (const session::SessionInfo& s : worktreeSessions) {
    ui::Infof("  • {} ({})", s.Name, s.Branch);
    printWhenMissing(s);
  }
  ui::PlainLine();
  if (!confirmRemoval()) return;

  ui::PlainLine();
  ui::Plain("Delete associated branches as well? (y/N): ");
  bool deleteBranches = ReadYes();
  ui::PlainLine();
  // The output stopped reaching anyone while the questions were asked: nothing goes.
  if (ui::OutputFailed()) return;

  std::vector<SweepEntry> entries;
  for (const session::SessionInfo& s : worktreeSessions) entries.push_back({s, deleteBranches});
  SweepOutcome swept = removeInTurn(manager, entries, "worktrees");
  if (swept.Stopped) return;
  // The shell stood in a folder that is gone: git cannot switch there, and the shell is
  // moved to the main worktree instead.
  if (!swept.ShellFolderRemoved) switchToMainBranch(manager);
  if (swept.ShellFolderRemoved) handoffDirectory(manager.MainRepoPath().value(), InstructionsStyle::Plain);
}

// The numbered list; the chosen session's name, or nothing when the user quit or
// typed something that is not a number in the list (already reported).
std::optional<std::string> chooseSessionByNumber(const std::vector<session::SessionInfo>& sessions) {
  ui::Title("🗑️  Select session to cleanup:");
  ui::PlainLine();
  for (size_t i = 0; i < sessions.size(); ++i) {
    ui::Infof("  {}. {} ({})", i + 1, sessions[i].Name, sessions[i].Branch);
    printWhenMissing(sessions[i]);
  }
  ui::PlainLine();
  std::optional<size_t> choice = ReadChoice(sessions.size());
  if (!choice) return std::nullopt;
  return sessions[*choice].Name;
}

void cleanupSession(cli::Command& cmd, const std::vector<std::string>& args) {
  std::optional<session::Manager> manager = managerForCurrentDir();
  if (!manager) return;

  std::optional<std::vector<session::SessionInfo>> sessions = listSessionsOrReport(*manager, "No active sessions to cleanup");
  if (!sessions) return;
  prepareTeardown(*manager, cmd.GetBool(kNoTeardownFlag));

  if (cmd.GetBool("merged")) {
    cleanupFinishedSessions(*manager, cmd.GetBool("dry-run"), cmd.GetBool("include-empty"));
    return;
  }
  if (cmd.GetBool("dry-run") || cmd.GetBool("include-empty")) {
    ui::Error("✗ --dry-run and --include-empty go with --merged");
    return;
  }
  if (cmd.GetBool("all")) {
    cleanupAllSessions(*manager, *sessions);
    return;
  }

  std::string sessionName;
  if (!args.empty()) {
    sessionName = args[0];
  } else {
    std::optional<std::string> chosen = chooseSessionByNumber(*sessions);
    if (!chosen) return;
    sessionName = *chosen;
  }

  // The number only names the session: the first entry of that name is the one removed.
  const session::SessionInfo* target = nullptr;
  for (const session::SessionInfo& s : *sessions) {
    if (s.Name == sessionName) {
      target = &s;
      break;
    }
  }
  if (target == nullptr) {
    ui::Errorf("✗ Session not found: {}", sessionName);
    return;
  }
  if (manager->IsMainWorktree(target->Path)) {
    ui::Errorf("✗ Cannot cleanup the main session: {} is the repository's main worktree", target->Path);
    return;
  }

  ui::Plain(fmt::format("Delete branch {}? (y/N): ", target->Branch));
  bool deleteBranch = ReadYes();
  bool shellInSession = manager->FolderIsWithin(target->Path);
  session::SessionRemoval removal = manager->RemoveSession(target->Path, deleteBranch, target->Branch);
  if (!removal.ok()) {
    printRefusal(sessionName, "✗ Failed to cleanup session: ", removal);
    printKeptWork(sessionName, target->Branch, removal);
    return;
  }
  ui::Successf("✓ Cleaned up session: {}", sessionName);
  printKeptWork(sessionName, target->Branch, removal);
  // The shell stood in a folder that is gone: move it to the main worktree.
  if (shellInSession) handoffDirectory(manager->MainRepoPath().value(), InstructionsStyle::Plain);
}

}  // namespace

std::unique_ptr<cli::Command> newCleanupCmd() {
  auto c = makeCommand("cleanup [session-name]", "Remove worktree and optionally delete branch", kCleanupLong,
                       cli::ArgRule::AtMost, 1, cleanupSession);
  c->AddBoolFlag("all", 0, false, "Remove ALL worktrees except main/master (bulk cleanup)");
  c->AddBoolFlag(kNoTeardownFlag, 0, false, "Remove without running the repository's teardown commands");
  c->AddBoolFlag("merged", 0, false, "Remove the sessions whose work is finished (merged, squash-merged, gone)");
  c->AddBoolFlag("dry-run", 0, false, "With --merged: list the finished sessions and change nothing");
  c->AddBoolFlag("include-empty", 0, false, "With --merged: remove sessions with no commits of their own too");
  c->CompleteArgs = completeSessionNames;
  return c;
}

}  // namespace cmd
