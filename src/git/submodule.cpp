// Unpushed commits and uncommitted changes in a worktree's submodules.
#include "git/submodule.h"

#include <fmt/core.h>

#include "git/index.h"
#include "git/run.h"
#include "platform/env.h"
#include "platform/files.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

namespace {

std::vector<std::string> lines(std::string_view output) {
  std::vector<std::string> out;
  while (!output.empty()) {
    size_t end = output.find('\n');
    std::string_view line = text::TrimView(output.substr(0, end));
    if (!line.empty()) out.emplace_back(line);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
  return out;
}

errors::Result<std::vector<std::string>> revList(const std::string& dir, std::vector<std::string> revisions) {
  std::vector<std::string> args = {"rev-list", "--abbrev-commit"};
  args.insert(args.end(), revisions.begin(), revisions.end());
  args.push_back("--");
  platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to list the commits of submodule " + dir);
  return lines(r.output);
}

// The work of the submodule checked out at `folder`; nothing to tell leaves `work` with
// no commits and no changes.
errors::Status readWork(const std::string& folder, SubmoduleWork& work) {
  // HEAD and every branch, less what any remote-tracking branch reaches. A HEAD without
  // commits yet has nothing to lose.
  bool born = Run(folder, OutputMode::Silent, {"rev-parse", "--verify", "--quiet", "HEAD"}).ok();
  std::vector<std::string> mine = {"--max-count=" + std::to_string(kMaxCommitsShown + 1), "--branches"};
  if (born) mine.push_back("HEAD");
  mine.insert(mine.end(), {"--not", "--remotes"});
  TRY_ASSIGN(work.Commits, revList(folder, mine));
  work.MoreCommits = work.Commits.size() > kMaxCommitsShown;
  if (work.MoreCommits) work.Commits.resize(kMaxCommitsShown);
  if (!work.Commits.empty() && born) {
    TRY_ASSIGN(std::vector<std::string> headOnly,
               revList(folder, {"--max-count=1", "HEAD", "--not", "--branches", "--remotes"}));
    work.CommitsOnHeadOnly = !headOnly.empty();
  }
  platform::ProcessResult remotes = Run(folder, OutputMode::Separate, {"remote"});
  std::vector<std::string> names = remotes.ok() ? lines(remotes.output) : std::vector<std::string>{};
  work.Remote = names.empty() ? "origin" : names.front();

  // Its own status, whatever the worktree's settings say of submodules.
  platform::ProcessResult status =
      Run(folder, OutputMode::Separate,
          {kNoOptionalLocks, "status", "--porcelain", "--untracked-files=normal", "--ignore-submodules=none"});
  if (!status.ok()) return errors::Wrap(RunError(status), "failed to check submodule " + folder + " for changes");
  work.Changes = !text::TrimView(status.output).empty();
  return {};
}

errors::Status collect(const std::string& dir, const std::string& prefix, const std::vector<std::string>& paths,
                       std::vector<SubmoduleWork>& found) {
  for (const std::string& path : paths) {
    std::string folder = platform::JoinPath({dir, path});
    // A submodule never checked out has no repository here, and nothing to lose.
    if (platform::EntryAt(platform::JoinPath({folder, ".git"})) == platform::EntryType::None) continue;
    SubmoduleWork work;
    work.Path = prefix + path;
    work.Folder = folder;
    TRY(readWork(folder, work));
    if (!work.Commits.empty() || work.Changes) found.push_back(work);
    TRY_ASSIGN(IndexEntries inner, ReadIndexEntries(folder));
    TRY(collect(folder, work.Path + "/", inner.Submodules, found));
  }
  return {};
}

}  // namespace

errors::Result<std::vector<SubmoduleWork>> SubmodulesWithWork(const std::string& dir,
                                                              const std::vector<std::string>& paths) {
  std::vector<SubmoduleWork> found;
  TRY(collect(dir, "", paths, found));
  return found;
}

}  // namespace git
