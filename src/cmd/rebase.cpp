// The rebase command: commit a worktree's changes and rebase the current branch onto them.
#include "cmd/commands.h"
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

void rebaseSession(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newRebaseCmd() {
  return makeCommand("rebase [worktree-path|branch-name]", "Commit changes in a worktree and rebase to current branch", kRebaseLong, cli::ArgRule::AtMost, 1, rebaseSession);
}

}  // namespace cmd
