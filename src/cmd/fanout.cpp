// The fanout command: rebase every other worktree onto the current branch.
#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kFanoutLong = R"TXT(Synchronously rebase all worktree branches onto the current branch.

This is useful for synchronizing all feature branches with a core business branch.

Safety checks before fanout:
  1. No other worktree has uncommitted changes
  2. No other worktree is ahead of current branch
  3. Auto-abort on any conflict

Examples:
  tandrel fanout    # Interactive confirmation and fanout)TXT";

void fanoutBranches(cli::Command&, const std::vector<std::string>&) { ui::Error("✗ This command is not available yet"); }

}  // namespace

std::unique_ptr<cli::Command> newFanoutCmd() {
  return makeCommand("fanout", "Propagate current branch commits to all other worktrees", kFanoutLong, cli::ArgRule::None, 0, fanoutBranches);
}

}  // namespace cmd
