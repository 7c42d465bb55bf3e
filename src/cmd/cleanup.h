// What cleanup's ways of removing sessions share: the confirmation, removing in turn, and
// the lines that tell what a removal kept or why it was refused. Every way removes
// through Manager::RemoveSession.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/manager.h"

namespace cmd {

// Asks "Press Enter to continue or Ctrl+C to cancel..."; true only after an empty line.
// A typed answer cancels, and says so.
bool confirmRemoval();
// Why a removal was refused: the programs running in the session, or the reason.
void printRefusal(const std::string& sessionName, const std::string& prefix, const session::SessionRemoval& removal);
// The lines that tell how to get back what a removal kept: the stash with the session's
// uncommitted work and the last commit of a branch deleted by force.
void printKeptWork(const std::string& sessionName, const std::string& branch, const session::SessionRemoval& removal);

// One session of a sweep, and whether its branch goes with it.
struct SweepEntry {
  session::SessionInfo Session;
  bool DeleteBranch = false;
};
struct SweepOutcome {
  size_t Removed = 0;
  bool ShellFolderRemoved = false;  // the folder the command runs in went
  bool Stopped = false;             // an interrupt or a closed output ended it early
};
// Removes the entries in turn, each told as it goes, then "✅ All <n> <what> removed
// successfully!" or "Removed <n> out of <m> <what>". An interrupt, or output nobody reads
// any more, stops it between two removals: the rest stay, the shell is moved out of a
// folder that went, and no count is printed.
SweepOutcome removeInTurn(session::Manager& manager, const std::vector<SweepEntry>& entries, std::string_view what);

// `cleanup --merged`: the table of finished sessions, then (unless `dryRun`) the
// question and the removals. Sessions with no commits of their own go only with
// `includeEmpty`.
void cleanupFinishedSessions(session::Manager& manager, bool dryRun, bool includeEmpty);

}  // namespace cmd
