// The cleanup command: remove one session, a chosen one, or all of them.
#include "cmd/commands.h"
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

void cleanupSession(cli::Command&, const std::vector<std::string>&) {
  ui::Error("✗ This command is not available yet");
}

}  // namespace

std::unique_ptr<cli::Command> newCleanupCmd() {
  auto c = makeCommand("cleanup [session-name]", "Remove worktree and optionally delete branch", kCleanupLong,
                       cli::ArgRule::AtMost, 1, cleanupSession);
  c->AddBoolFlag("all", 0, false, "Remove ALL worktrees except main/master (bulk cleanup)");
  return c;
}

}  // namespace cmd
