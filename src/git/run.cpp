// Runs git as a child process, and trims the text read back as a value.
#include "git/run.h"

namespace git {

platform::ProcessResult Run(const std::string& dir, platform::OutputMode mode, const std::vector<std::string>& args) {
  return platform::RunProcess("git", args, dir, mode);
}

std::string TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace git
