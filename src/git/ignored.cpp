// Asking git which untracked files it ignores, and which of them patterns match.
#include "git/ignored.h"

#include "git/run.h"

namespace git {
namespace {

std::vector<std::string> splitNul(const std::string& output) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\0', start);
    if (end == std::string::npos) end = output.size();
    if (end > start) entries.emplace_back(output, start, end - start);
    start = end + 1;
  }
  return entries;
}

errors::Result<std::vector<std::string>> listUntracked(const std::string& dir, std::vector<std::string> args,
                                                       const char* what) {
  platform::ProcessResult r = Run(dir, platform::OutputMode::Separate, args);
  if (!r.ok()) return errors::Wrap(RunError(r), what);
  return splitNul(r.output);
}

}  // namespace

errors::Result<std::vector<std::string>> ListIgnored(const std::string& dir) {
  return listUntracked(dir, {"ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z"},
                       "failed to list ignored files");
}

errors::Result<std::vector<std::string>> ListMatching(const std::string& dir,
                                                      const std::vector<std::string>& patterns) {
  if (patterns.empty()) return std::vector<std::string>{};
  std::vector<std::string> args = {"ls-files", "--others", "--ignored", "--directory", "-z"};
  // Each pattern inside its option's own word, so git never reads one as an option.
  for (const std::string& p : patterns) args.push_back("--exclude=" + p);
  return listUntracked(dir, std::move(args), "failed to match the copy patterns");
}

errors::Result<bool> IsTracked(const std::string& dir, const std::string& name) {
  // A plain path after "--": no pathspec magic, which GIT_LITERAL_PATHSPECS would turn
  // into part of the name, and a name without wildcards matches itself whatever the
  // pathspec settings.
  platform::ProcessResult r = Run(dir, platform::OutputMode::Separate, {"ls-files", "-z", "--", name});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to ask git whether it tracks " + name);
  return !r.output.empty();
}

}  // namespace git
