// Steps the session commands share: the manager for the working folder, error lines
// with their tips, and session names for shell completion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "session/manager.h"

namespace cmd {

// The session manager for the process's working folder. When the folder cannot be
// read, prints "✗ Failed to get current directory" and gives nothing.
std::optional<session::Manager> managerForCurrentDir();

// "✗ <error>" in errorColor, then "  Tip: <tip>" in infoColor when the error's kind has one.
void printErrorWithTip(const errors::Error& err);

// The session names that start with `toComplete`, offered for the first word only.
std::vector<std::string> completeSessionNames(const std::vector<std::string>& args, const std::string& toComplete);

}  // namespace cmd
