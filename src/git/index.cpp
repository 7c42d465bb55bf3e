// Submodules and marked files, read from a worktree's index.
#include "git/index.h"

#include <fmt/core.h>

#include <cctype>

#include "git/run.h"

namespace git {

using platform::OutputMode;

IndexEntries ParseIndexEntries(std::string_view output) {
  IndexEntries entries;
  std::string_view rest = output;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // "<tag> <mode> <object> <stage>\t<path>"
    size_t tab = entry.find('\t');
    if (entry.size() < 2 || tab == std::string_view::npos) continue;
    char tag = entry[0];
    std::string_view mode = entry.substr(2, entry.find(' ', 2) - 2);
    std::string path(entry.substr(tab + 1));
    if (mode == "160000") {
      // A conflict lists a path once per stage; the submodule is one.
      if (entries.Submodules.empty() || entries.Submodules.back() != path) entries.Submodules.push_back(path);
      continue;
    }
    // "S" marks skip-worktree; a lower-case tag marks assume-unchanged ("s": both).
    bool skip = tag == 'S' || tag == 's';
    bool assume = std::islower(static_cast<unsigned char>(tag)) != 0;
    if (skip || assume) entries.Marked.push_back({std::move(path), skip, assume});
  }
  return entries;
}

errors::Result<IndexEntries> ReadIndexEntries(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"ls-files", "-s", "-v", "-z"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to read the index");
  return ParseIndexEntries(r.output);
}

namespace {

// One update-index run per mark and per batch of paths, as git applies a single kind of
// mark change in each run, and a command line has a length limit.
errors::Status setMark(const std::string& dir, const std::vector<std::string>& paths, const std::string& flag) {
  constexpr size_t kBatch = 200;
  for (size_t start = 0; start < paths.size(); start += kBatch) {
    std::vector<std::string> args = {"update-index", flag, "--"};
    for (size_t i = start; i < paths.size() && i < start + kBatch; ++i) args.push_back(paths[i]);
    platform::ProcessResult r = Run(dir, OutputMode::Combined, args);
    if (!r.ok()) return errors::Wrap(RunError(r), "failed to change the marks of files in the index");
  }
  return {};
}

}  // namespace

errors::Status SetMarks(const std::string& dir, const std::vector<MarkedFile>& files, bool marked) {
  std::vector<std::string> skip, assume;
  for (const MarkedFile& f : files) {
    if (f.SkipWorktree) skip.push_back(f.Path);
    if (f.AssumeUnchanged) assume.push_back(f.Path);
  }
  TRY(setMark(dir, skip, marked ? "--skip-worktree" : "--no-skip-worktree"));
  return setMark(dir, assume, marked ? "--assume-unchanged" : "--no-assume-unchanged");
}

}  // namespace git
