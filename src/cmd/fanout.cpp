// The fanout command: rebase every other worktree onto the current branch.
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "platform/interrupt.h"
#include "session/manager.h"
#include "text/text.h"
#include "ui/console.h"

namespace cmd {
namespace {

constexpr const char* kFanoutLong = R"TXT(Synchronously rebase all worktree branches onto the current branch.

This is useful for synchronizing all feature branches with a core business branch.

Safety checks before fanout:
  1. No other worktree has uncommitted changes
  2. No untracked or ignored file is in the way of a rebase
  3. Auto-abort on any conflict

The main branch is never rebased, and a worktree that has every commit of the current
branch is left as it is.

Examples:
  tandrel fanout    # Interactive confirmation and fanout)TXT";

// Plan markers: changes waiting (unsafe), ready.
const ui::Color kDirtyColor{33, 1};
const ui::Color kSafeColor{32};

// "Untracked file a", or "Untracked files a and 2 more".
std::string describeUntracked(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return "Untracked file " + paths.front();
  return fmt::format("Untracked files {} and {} more", paths.front(), paths.size() - 1);
}

// The first word of the reply, lower-cased: blanks before it skipped, ended by a blank.
std::string firstWordLower(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = line.find_first_of(" \t", start);
  return text::AsciiLower(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// The plan's lines for one target: its marker line and what the checks found.
void printCheck(const session::WorktreeInfo& wt, const session::TargetCheck& check) {
  using Verdict = session::TargetCheck::Verdict;
  switch (check.Outcome) {
    case Verdict::MainBranch:
      ui::PlainLine(fmt::format("  – {} ({})", wt.Branch, wt.Path));
      ui::PlainLine("     Skipped: the main branch");
      return;
    case Verdict::Busy:
      ui::Errorf("  ✗ {}: {}", wt.Branch, check.Error->Message());
      return;
    case Verdict::Changes:
      kDirtyColor.Printf("  ● {} ({})\n", wt.Branch, wt.Path);
      ui::PlainLine("     ⚠ Has uncommitted changes - cannot fanout");
      return;
    case Verdict::CheckFailed:
      ui::Errorf("  ✗ {}: failed to check status - {}", wt.Branch, check.Error->Message());
      return;
    case Verdict::InTheWay:
      kDirtyColor.Printf("  ● {} ({})\n", wt.Branch, wt.Path);
      ui::PlainLine(fmt::format("     ⚠ {} would be overwritten - cannot fanout", describeUntracked(check.Untracked)));
      return;
    case Verdict::Ready:
      kSafeColor.Printf("  ○ {} ({})\n", wt.Branch, wt.Path);
      if (check.Behind == 0) {
        ui::PlainLine("     Up to date");
        return;
      }
      if (check.Own > 0) {
        ui::Plain(fmt::format("     Behind by {} commit(s), {} of its own\n", check.Behind, check.Own));
        // Only commits of its own are rewritten; a branch that only lacks some moves ahead.
        if (check.HasUpstream) {
          ui::PlainLine("     ⚠ Has an upstream: its pushed commits will be rewritten (push with --force-with-lease)");
        }
      } else {
        ui::Plain(fmt::format("     Behind by {} commit(s)\n", check.Behind));
      }
      return;
  }
}

void fanoutBranches(cli::Command&, const std::vector<std::string>&) {
  std::optional<session::Manager> opened = managerForCurrentDir();
  if (!opened) return;
  session::Manager& manager = *opened;

  std::optional<std::string> branch = currentBranchOrReport(manager);
  if (!branch) return;
  const std::string& currentBranch = *branch;
  // A detached HEAD has no branch to rebase onto; every target would look up to date.
  if (currentBranch.empty()) {
    ui::Errorf("✗ Failed to get current branch: {}", "not on a branch (detached HEAD)");
    return;
  }

  auto listed = manager.Worktrees();
  if (!listed) {
    ui::Errorf("✗ Failed to list worktrees: {}", listed.error().Message());
    return;
  }

  std::vector<session::WorktreeInfo> targetWorktrees = manager.OtherWorktrees(*listed, currentBranch);
  if (targetWorktrees.empty()) {
    ui::Info("No other worktrees found to fanout to");
    return;
  }

  // The main branch is listed in the plan, but it is no target.
  manager.ReadFanoutTargets(targetWorktrees);
  errors::Result<std::string> mainBranch = manager.MainBranch();
  size_t targetCount = 0;
  for (const session::WorktreeInfo& wt : targetWorktrees) {
    if (!mainBranch.ok() || mainBranch->empty() || wt.Branch != *mainBranch) ++targetCount;
  }
  if (targetCount == 0) {
    ui::Info("No other worktrees found to fanout to");
    return;
  }

  ui::Title("Fanout Plan");
  ui::Infof("Source: {} (current branch)", currentBranch);
  ui::Infof("Targets: {} worktree(s)", targetCount);
  ui::PlainLine();

  // The checks only read, so the targets are checked side by side; the plan still lists
  // them in order. Only targets that lack some of the source's commits are rebased.
  size_t unsafeCount = 0;
  std::vector<session::WorktreeInfo> safeWorktrees;
  manager.CheckFanoutTargets(targetWorktrees, currentBranch, [&](size_t i, const session::TargetCheck& check) {
    printCheck(targetWorktrees[i], check);
    using Verdict = session::TargetCheck::Verdict;
    if (check.Outcome == Verdict::Ready) {
      if (check.Behind > 0) safeWorktrees.push_back(targetWorktrees[i]);
    } else if (check.Outcome != Verdict::MainBranch) {
      ++unsafeCount;
    }
  });
  ui::PlainLine();

  if (unsafeCount > 0) {
    ui::Errorf("✗ Cannot fanout: {} worktree(s) failed safety checks", unsafeCount);
    ui::Info("Please fix the issues above before running fanout");
    return;
  }
  if (safeWorktrees.empty()) {
    ui::Successf("✓ Every worktree is already up to date with {}", currentBranch);
    return;
  }
  ui::Title("Ready to Fanout");
  ui::Warningf("This will rebase {} worktree(s) onto {}", safeWorktrees.size(), currentBranch);
  ui::Info("Worktrees will be preserved after successful fanout");
  ui::PlainLine();
  ui::Plain("Continue? (yes/no): ");
  std::optional<std::string> reply = ReadLine();
  if (!reply || firstWordLower(*reply) != "yes") {
    ui::Info("Fanout cancelled");
    return;
  }

  ui::Title("Fanout Progress");
  ui::PlainLine();
  // An interrupt lets the rebase in progress end (aborted when it stopped halfway) and
  // starts no other.
  platform::InterruptScope interrupts;
  int successCount = 0;
  for (const session::WorktreeInfo& wt : safeWorktrees) {
    if (platform::Interrupted()) {
      ui::Errorf("✗ Fanout interrupted before {}", wt.Branch);
      return;
    }
    // Nobody reads the progress any more (the reader of a pipe left): no further rebase.
    if (ui::OutputFailed()) return;
    ui::Infof("Rebasing {} onto {}...", wt.Branch, currentBranch);
    errors::Status result = manager.RebaseWorktree(wt, currentBranch);
    if (result.ok()) {
      ui::Success("  ✓ Success");
      ++successCount;
      continue;
    }
    if (errors::IsRebaseConflict(result.error())) {
      ui::Error("  ✗ Conflict detected, auto-aborted");
      ui::Errorf("✗ Fanout stopped at {} due to conflict", wt.Branch);
      ui::Info("Please resolve conflicts manually before continuing");
      return;
    }
    ui::Errorf("  ✗ Failed: {}", result.error().Message());
    ui::Errorf("✗ Fanout stopped at {}", wt.Branch);
    return;
  }

  ui::PlainLine();
  ui::Title("Fanout Complete");
  ui::Successf("✓ Successfully fanned out to {} worktree(s)", successCount);
  ui::Infof("All worktrees are now synchronized with {}", currentBranch);
}

}  // namespace

std::unique_ptr<cli::Command> newFanoutCmd() {
  return makeCommand("fanout", "Propagate current branch commits to all other worktrees", kFanoutLong,
                     cli::ArgRule::None, 0, fanoutBranches);
}

}  // namespace cmd
