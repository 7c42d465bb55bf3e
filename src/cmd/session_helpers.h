// Steps the session commands share: the manager for the working folder, error lines
// with their tips, and session names for shell completion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"
#include "session/manager.h"

namespace cmd {

// The session manager for the process's working folder (no git run yet). When the
// folder cannot be read, prints "✗ Failed to get current directory" and gives nothing.
std::optional<session::Manager> managerForCurrentDir();

// Prints "✗ Not in a git repository" when the error says git found no repository around
// the folder, or git's own reason and hint when it refuses to work in the repository
// there, and tells whether it did either.
bool reportedOutsideRepository(const errors::Error& err);

// False, after printing "✗ Not in a git repository", when git finds no repository around
// the manager's folder. Asks for the repository's main folder, which the commands that
// make sessions need anyway.
bool inRepositoryOrReport(session::Manager& manager);

// The branch of the manager's folder (empty when detached). When git cannot tell,
// prints "✗ Failed to get current branch: failed to get current branch: <git's reason>"
// (or that there is no repository) and gives nothing.
std::optional<std::string> currentBranchOrReport(session::Manager& manager);

// The manager's sessions. When listing fails, prints "✗ Failed to list sessions: <error>"
// (or that there is no repository); when there are none, prints `emptyMessage` in
// infoColor; gives nothing in all these cases.
std::optional<std::vector<session::SessionInfo>> listSessionsOrReport(session::Manager& manager,
                                                                      std::string_view emptyMessage);

// Lets the user pick one of the manager's sessions in the selector, each row's state
// filled in as it is read. Gives nothing when the user leaves, or after printing
// "✗ Failed to run selector: <error>".
std::optional<session::SessionInfo> chooseSessionInSelector(session::Manager& manager,
                                                            std::vector<session::SessionInfo> sessions);

// False, after printing that the session's folder is gone and the cleanup command that
// removes the session, when nothing is at the session's folder.
bool sessionFolderThereOrReport(const session::SessionInfo& s);

// After a session was made: that the repository's post-checkout hook failed there, when
// it did, and what git and the hook printed.
void printHookFailure(const session::Manager& manager);

// The session `word` names: the first whose name or branch is the word, else the first
// whose name contains it (case-sensitive, the word taken exactly as typed; the empty word
// names none). When none, prints "✗ Session '<word>' not found" and the
// sessions there are, and gives nothing.
std::optional<session::SessionInfo> namedSessionOrReport(const std::vector<session::SessionInfo>& sessions,
                                                         const std::string& word);

// "✗ <error>" in errorColor, then "  Tip: <tip>" in infoColor when the error's kind has one.
void printErrorWithTip(const errors::Error& err);

// How a command prints the note and the instructions after the "cd" line.
enum class InstructionsStyle {
  Info,            // create: both in infoColor, each reset before its line break
  InfoFormatNote,  // checkout: the same, but the note's line break inside its colour
  Plain,           // list, switch and cleanup: the note in infoColor, the instructions plain
};
// The closing output of a command that moves the user into `folder`. Under a wrapper
// that named a handoff file, the folder goes there and nothing is printed. Otherwise
// "\ncd <folder>\n", then, when the wrapper is not active, the note and the
// instructions; and last a warning when a named file could not take the folder.
void handoffDirectory(const std::string& folder, InstructionsStyle style);

// The session names that start with `toComplete`, offered for the first word only.
std::vector<std::string> completeSessionNames(const std::vector<std::string>& args, const std::string& toComplete);

}  // namespace cmd
