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

std::string FirstErrorLine(std::string_view output) {
  std::string firstLine;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string line = TrimSpace(output.substr(start, end - start));
    start = end + 1;
    if (line.starts_with("fatal:") || line.starts_with("error:")) return line;
    if (firstLine.empty()) firstLine = std::move(line);
  }
  return firstLine;
}

errors::Error RunError(const platform::ProcessResult& r) {
  // A run in Separate mode has git's messages apart; the others have them in the output.
  std::string reason = FirstErrorLine(r.errorOutput.empty() ? r.output : r.errorOutput);
  if (reason.empty()) return *r.error;
  return errors::Error(r.error->Message() + ": " + reason, *r.error);
}

}  // namespace git
