// Runs git as a child process, and finds the reason in a failed run's text.
#include "git/run.h"

#include <utility>

#include "text/text.h"

namespace git {

platform::ProcessResult Run(const std::string& dir, platform::OutputMode mode, const std::vector<std::string>& args) {
  return platform::RunProcess("git", args, dir, mode);
}

std::string FirstErrorLine(std::string_view output) {
  std::string_view firstLine;
  for (std::string_view raw : text::Lines(output)) {
    std::string_view line = text::TrimView(raw);
    if (line.starts_with("fatal:") || line.starts_with("error:")) return std::string(line);
    if (firstLine.empty()) firstLine = line;
  }
  return std::string(firstLine);
}

errors::Error RunError(const platform::ProcessResult& r) {
  // A run in Separate mode has git's messages apart; the others have them in the output.
  std::string reason = FirstErrorLine(r.errorOutput.empty() ? r.output : r.errorOutput);
  if (reason.empty()) return *r.error;
  return errors::Error(r.error->Message() + ": " + reason, *r.error);
}

errors::Error FailedRun(std::string_view what, const platform::ProcessResult& r) {
  std::string message(what);
  message += ": " + r.error->Message() + ", output: " + r.output;
  return errors::Error(std::move(message), *r.error);
}

}  // namespace git
