// The mark of a session whose setup commands did not all succeed: a file in the
// worktree's own git folder, so it goes wherever the worktree goes and is never a file
// of the session's own.
#pragma once

#include <optional>
#include <string>

#include "errors/errors.h"

namespace session {

// Whether the session at `sessionPath` is marked: its setup stopped, and no
// `tandrel setup` has succeeded there since.
bool IsSetupIncomplete(const std::string& sessionPath);

// Why the session's setup stopped, as it was marked ("'npm ci' exited with status 1");
// nothing when it is not marked.
std::optional<std::string> SetupIncompleteReason(const std::string& sessionPath);

// Marks the session with why its setup stopped; the error says why the mark could not
// be made.
errors::Status MarkSetupIncomplete(const std::string& sessionPath, const std::string& reason);

// Takes the mark away; nothing happens when there is none.
errors::Status ClearSetupIncomplete(const std::string& sessionPath);

}  // namespace session
