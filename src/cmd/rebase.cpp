// The rebase command: commit a worktree's changes and rebase the current branch onto them.
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "session/manager.h"
#include "text/text.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kRebaseLong = R"TXT(Commit changes in a worktree and rebase it to the current branch.

This allows you to quickly merge work from any worktree into your current branch.
Works with both tandrel sessions and manually created git worktrees.

The rebase will:
1. Prompt for a commit message
2. Stage and commit all changes in the worktree
3. Rebase the commit onto the current branch
4. Automatically abort if conflicts are detected

Examples:
  tandrel rebase                    # Interactive selection from all worktrees
  tandrel rebase /path/to/worktree  # Rebase specific worktree by path
  tandrel rebase feature-branch     # Rebase worktree by branch name)TXT";

// Markers of the numbered list: changes waiting, commits ahead, nothing new.
const ui::Color kDirtyColor{33, 1};
const ui::Color kAheadColor{32};
const ui::Color kIdleColor{90};

// Numbered choice among the other worktrees that have a branch; nothing when the user
// quits, gives no answer or an invalid one (the last is reported).
std::optional<session::WorktreeInfo> selectWorktreeForRebase(session::Manager& manager,
                                                             const std::vector<session::WorktreeInfo>& worktrees,
                                                             const std::string& currentBranch) {
  std::vector<session::WorktreeInfo> availableWorktrees = manager.OtherWorktrees(worktrees);
  if (availableWorktrees.empty()) {
    ui::Info("No worktrees available for rebase");
    return std::nullopt;
  }

  ui::Title("Select worktree to rebase:");
  ui::PlainLine();
  manager.MarkWorktrees(availableWorktrees, currentBranch, [&](size_t i, session::WorktreeMark mark) {
    const session::WorktreeInfo& wt = availableWorktrees[i];
    const char* statusIcon = "○";
    const ui::Color* statusColor = &kIdleColor;
    if (mark == session::WorktreeMark::Changes) {
      statusIcon = "●";
      statusColor = &kDirtyColor;
    } else if (mark == session::WorktreeMark::Ahead) {
      statusIcon = "↑";
      statusColor = &kAheadColor;
    }
    statusColor->Printf("  {}. {} {} ({})\n", i + 1, statusIcon, session::WorktreeDisplayName(wt), wt.Branch);
    ui::Plain(fmt::format("     Path: {}\n", wt.Path));
  });
  ui::PlainLine();

  std::optional<size_t> choice = ReadChoice(availableWorktrees.size());
  if (!choice) return std::nullopt;
  return availableWorktrees[*choice];
}

// The typed commit message, trimmed; empty when nothing was typed or input ended.
std::string promptForCommitMessage() {
  ui::Plain("Enter commit message: ");
  std::optional<std::string> line = ReadLine();
  if (!line) return "";
  return text::Trim(*line);
}

void rebaseSession(cli::Command&, const std::vector<std::string>& args) {
  std::optional<session::Manager> opened = managerForCurrentDir();
  if (!opened) return;
  session::Manager& manager = *opened;
  const std::string& currentDir = manager.Folder();

  // The folder's branch and state, and the worktree list, are asked of git together.
  manager.ReadRebaseSource();
  std::optional<std::string> branch = currentBranchOrReport(manager);
  if (!branch) return;
  const std::string& currentBranch = *branch;
  // Our own branch is the one that moves: a rebase or merge left halfway here comes first.
  if (errors::Status idle = manager.CheckNoOperationInProgress(currentDir); !idle) {
    ui::Errorf("✗ {}", idle.error().Message());
    return;
  }
  // A detached HEAD has no branch to move; git would rebase the bare commit.
  if (currentBranch.empty()) {
    ui::Errorf("✗ Cannot rebase: HEAD is detached in {}", currentDir);
    return;
  }

  auto listed = manager.Worktrees();
  if (!listed) {
    ui::Errorf("✗ Failed to list worktrees: {}", listed.error().Message());
    return;
  }
  const std::vector<session::WorktreeInfo>& worktrees = *listed;
  if (worktrees.empty()) {
    ui::Info("No worktrees found");
    return;
  }

  std::optional<session::WorktreeInfo> target;
  if (args.empty()) {
    target = selectWorktreeForRebase(manager, worktrees, currentBranch);
    if (!target) return;
  } else {
    target = session::FindWorktree(worktrees, args[0], currentDir);
    if (!target) {
      ui::Errorf("✗ Worktree '{}' not found", args[0]);
      ui::Info("Available worktrees:");
      for (const session::WorktreeInfo& wt : worktrees) {
        ui::Plain(fmt::format("  {} ({})\n", session::WorktreeDisplayName(wt), wt.Branch));
        ui::Plain(fmt::format("    Path: {}\n", wt.Path));
      }
      return;
    }
  }

  if (target->Branch == currentBranch) {
    ui::Errorf("✗ Cannot rebase {} onto itself", currentBranch);
    return;
  }
  // Changes there would be committed into the middle of it.
  manager.ReadRebaseTarget(target->Path);
  if (errors::Status idle = manager.CheckNoOperationInProgress(target->Path); !idle) {
    ui::Errorf("✗ {}", idle.error().Message());
    return;
  }

  // It is the current branch that moves, onto the target's.
  std::string displayName = session::WorktreeDisplayName(*target);
  ui::Infof("Rebasing {} onto {}", currentBranch, displayName);
  ui::PlainLine();

  // git would refuse only after the target's changes were committed.
  if (errors::Status clean = manager.CheckCleanForRebase(); !clean) {
    printErrorWithTip(errors::Wrap(clean.error(), "Cannot rebase " + currentBranch));
    return;
  }

  if (manager.HasUncommittedChanges(target->Path)) {
    std::string message = promptForCommitMessage();
    if (message.empty()) {
      ui::Error("✗ Commit message cannot be empty");
      return;
    }
    ui::Info("Committing changes...");
    if (auto st = manager.CommitAndRebaseSession(*target, message); !st) {
      ui::Errorf("✗ Failed: {}", st.error().Message());
      return;
    }
  } else {
    ui::Info("No uncommitted changes, rebasing existing commits...");
    if (auto st = manager.RebaseSession(*target); !st) {
      ui::Errorf("✗ Failed: {}", st.error().Message());
      return;
    }
  }

  ui::Successf("✓ Successfully rebased {} onto {}", currentBranch, displayName);
  ui::Infof("Worktree preserved at: {}", target->Path);
}

// Offers the branches of the repository's worktrees.
std::vector<std::string> completeRebaseTargets(const std::vector<std::string>& args, const std::string& toComplete) {
  if (!args.empty()) return {};
  errors::Result<session::Manager> manager = session::ManagerForWorkingFolder();
  if (!manager) return {};
  auto listed = manager->Worktrees();
  if (!listed) return {};
  std::vector<std::string> names;
  for (const session::WorktreeInfo& wt : *listed) {
    if (!wt.Branch.empty() && wt.Branch.starts_with(toComplete)) names.push_back(wt.Branch);
  }
  return names;
}

}  // namespace

std::unique_ptr<cli::Command> newRebaseCmd() {
  auto c = makeCommand("rebase [worktree-path|branch-name]", "Commit changes in a worktree and rebase to current branch",
                       kRebaseLong, cli::ArgRule::AtMost, 1, rebaseSession);
  c->CompleteArgs = completeRebaseTargets;
  return c;
}

}  // namespace cmd
