// What cleanup's bulk removals share: the confirmation and removing sessions in turn.
#include "cmd/cleanup.h"
#include "cmd/input.h"
#include "cmd/session_helpers.h"
#include "text/text.h"
#include "ui/console.h"

namespace cmd {

bool confirmRemoval() {
  ui::Plain("Press Enter to continue or Ctrl+C to cancel...");
  std::optional<std::string> confirmation = ReadLine();
  if (!confirmation) return false;
  // Only Enter continues: a typed "no" must never remove everything.
  if (!text::TrimView(*confirmation).empty()) {
    ui::PlainLine();
    ui::Info("Cancelled: nothing was removed (only an empty line continues)");
    return false;
  }
  return true;
}

SweepOutcome removeInTurn(session::Manager& manager, const std::vector<SweepEntry>& entries, std::string_view what) {
  SweepOutcome outcome;
  for (const SweepEntry& entry : entries) {
    const session::SessionInfo& s = entry.Session;
    bool shellInSession = manager.FolderIsWithin(s.Path);
    session::SessionRemoval removal = manager.RemoveSession(s.Path, entry.DeleteBranch, s.Branch);
    if (!removal.ok()) {
      printRefusal(s.Name, "✗ Failed to remove " + s.Name + ": ", removal);
    } else {
      ui::Successf("✓ Successfully removed: {}", s.Name);
      ++outcome.Removed;
      outcome.ShellFolderRemoved = outcome.ShellFolderRemoved || shellInSession;
    }
    printKeptWork(s.Name, s.Branch, removal);
    // An interrupt, or output that nobody reads any more, ends the run between two
    // removals.
    if (removal.Interrupted || ui::OutputFailed()) {
      // The rest stay; only the shell is moved out of a folder that went.
      if (outcome.ShellFolderRemoved) handoffDirectory(manager.MainRepoPath().value(), InstructionsStyle::Plain);
      outcome.Stopped = true;
      return outcome;
    }
  }

  ui::PlainLine();
  if (outcome.Removed == entries.size()) {
    ui::Successf("✅ All {} {} removed successfully!", outcome.Removed, what);
  } else {
    ui::Infof("Removed {} out of {} {}", outcome.Removed, entries.size(), what);
  }
  return outcome;
}

}  // namespace cmd
