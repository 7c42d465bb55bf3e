// Runs git: an argument list in a folder, in one of the output modes.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace git {

// Runs "git" with `args` in `dir` (inherited when empty). Standard input is empty.
platform::ProcessResult Run(const std::string& dir, platform::OutputMode mode, const std::vector<std::string>& args);

// Text read as a value: white space trimmed at both ends.
std::string TrimSpace(std::string_view text);

}  // namespace git
