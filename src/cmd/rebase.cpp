// The rebase command: commit a worktree's changes and rebase the current branch onto them.
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "platform/env.h"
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

// The worktree's branch, or the last element of its folder when it has none.
std::string getWorktreeDisplayName(const session::WorktreeInfo& wt) {
  if (!wt.Branch.empty()) return wt.Branch;
  return platform::BaseName(wt.Path);
}

// A path is absolute or starts with "." or "~"; anything else names a branch.
bool isPathArgument(const std::string& arg) {
  return platform::IsAbsPath(arg) || arg.starts_with('/') || arg.starts_with('.') || arg.starts_with('~');
}

// The folder a path argument stands for when read as a path: "~" is the home folder, a
// relative path is taken from the current folder.
std::string resolvePathArgument(const std::string& arg, const std::string& currentDir) {
  if (arg == "~" || arg.starts_with("~/")) {
    auto home = platform::HomeDir();
    if (!home) return "";
    return platform::CleanPath(*home + arg.substr(1));
  }
  if (platform::IsAbsPath(arg)) return platform::CleanPath(arg);
  return platform::JoinPath({currentDir, arg});
}

// The worktree an argument names: a path matches a worktree folder that is the same text
// or ends with it (failing that, the folder the path resolves to); a branch matches exactly.
std::optional<session::WorktreeInfo> findTarget(const std::vector<session::WorktreeInfo>& worktrees,
                                                const std::string& arg, const std::string& currentDir) {
  if (!isPathArgument(arg)) {
    for (const session::WorktreeInfo& wt : worktrees) {
      if (wt.Branch == arg) return wt;
    }
    return std::nullopt;
  }
  for (const session::WorktreeInfo& wt : worktrees) {
    if (wt.Path == arg || wt.Path.ends_with(arg)) return wt;
  }
  std::string resolved = resolvePathArgument(arg, currentDir);
  if (resolved.empty()) return std::nullopt;
  for (const session::WorktreeInfo& wt : worktrees) {
    if (platform::SamePath(platform::CleanPath(wt.Path), resolved)) return wt;
  }
  return std::nullopt;
}

// Numbered choice among the other worktrees that have a branch; nothing when the user
// quits, gives no answer or an invalid one (the last is reported).
std::optional<session::WorktreeInfo> selectWorktreeForRebase(session::Manager& manager,
                                                             const std::vector<session::WorktreeInfo>& worktrees,
                                                             const std::string& currentBranch) {
  std::vector<session::WorktreeInfo> availableWorktrees;
  for (const session::WorktreeInfo& wt : worktrees) {
    if (!platform::SamePath(wt.Path, manager.Folder()) && !wt.Branch.empty()) availableWorktrees.push_back(wt);
  }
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
    statusColor->Printf("  {}. {} {} ({})\n", i + 1, statusIcon, getWorktreeDisplayName(wt), wt.Branch);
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
    target = findTarget(worktrees, args[0], currentDir);
    if (!target) {
      ui::Errorf("✗ Worktree '{}' not found", args[0]);
      ui::Info("Available worktrees:");
      for (const session::WorktreeInfo& wt : worktrees) {
        ui::Plain(fmt::format("  {} ({})\n", getWorktreeDisplayName(wt), wt.Branch));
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
  std::string displayName = getWorktreeDisplayName(*target);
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
  auto cwd = platform::CurrentDir();
  if (!cwd) return {};
  auto listed = session::NewManager(*cwd).Worktrees();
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
