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

// The process's working folder. When it cannot be read, prints
// "✗ Failed to get current directory" and gives nothing.
std::optional<std::string> currentDirOrReport();

// The session manager for the process's working folder, or nothing as above. Outside a
// repository, prints "✗ Not in a git repository" and gives nothing.
std::optional<session::Manager> managerForCurrentDir();

// False, after printing "✗ Not in a git repository", when git found no repository around
// the manager's folder.
bool inRepositoryOrReport(const session::Manager& manager);

// The branch of the manager's folder (empty when detached). When git cannot tell,
// prints "✗ Failed to get current branch: <error>" and gives nothing.
std::optional<std::string> currentBranchOrReport(const session::Manager& manager);

// The manager's sessions. When listing fails, prints "✗ Failed to list sessions: <error>";
// when there are none, prints `emptyMessage` in infoColor; gives nothing in both cases.
std::optional<std::vector<git::SessionInfo>> listSessionsOrReport(const session::Manager& manager,
                                                                  std::string_view emptyMessage);

// Lets the user pick one of the sessions in the selector. Gives nothing when the user
// leaves, or after printing "✗ Failed to run selector: <error>".
std::optional<git::SessionInfo> chooseSession(std::vector<git::SessionInfo> sessions);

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

// Whether the process's working folder is `folder` or inside it, links resolved (false
// when either cannot be resolved). Asked before `folder` is removed.
bool workingFolderIsIn(const std::string& folder);

// The session names that start with `toComplete`, offered for the first word only.
std::vector<std::string> completeSessionNames(const std::vector<std::string>& args, const std::string& toComplete);

}  // namespace cmd
