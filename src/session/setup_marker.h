// The mark of a session whose setup commands did not all succeed: a file in the
// worktree's own git folder, so it goes wherever the worktree goes and is never a file
// of the session's own.
#pragma once

#include <string>

#include "errors/errors.h"

namespace session {

// Whether the session at `sessionPath` is marked: its setup stopped, and no
// `tandrel setup` has succeeded there since.
bool IsSetupIncomplete(const std::string& sessionPath);

// Marks the session; the error says why the mark could not be made.
errors::Status MarkSetupIncomplete(const std::string& sessionPath);

// Takes the mark away; nothing happens when there is none.
errors::Status ClearSetupIncomplete(const std::string& sessionPath);

}  // namespace session
