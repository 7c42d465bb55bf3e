// Branch operations run in one folder: create, delete, test, read and switch.
#include "git/branch.h"

#include <fmt/core.h>

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

std::map<std::string, RefInfo> ParseRefs(std::string_view output) {
  std::map<std::string, RefInfo> refs;
  for (std::string_view line : text::Lines(output)) {
    size_t first = line.find('\0');
    if (first == std::string_view::npos) continue;
    size_t second = line.find('\0', first + 1);
    if (second == std::string_view::npos) continue;
    RefInfo info;
    info.Symref = line.substr(first + 1, second - first - 1);
    info.Upstream = line.substr(second + 1);
    refs.emplace(std::string(line.substr(0, first)), std::move(info));
  }
  return refs;
}

errors::Result<std::map<std::string, RefInfo>> ReadRefs(const std::string& dir, const std::vector<std::string>& refs) {
  // Every name starts with "refs/", so none is read as an option; ref names hold no glob
  // characters, so each pattern matches its own ref (and refs below it, left out here).
  std::vector<std::string> args = {"for-each-ref", "--format=%(refname)%00%(symref)%00%(upstream)"};
  args.insert(args.end(), refs.begin(), refs.end());
  platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
  if (!r.ok()) return RunError(r);
  std::map<std::string, RefInfo> found = ParseRefs(r.output);
  std::map<std::string, RefInfo> asked;
  for (const std::string& ref : refs) {
    auto it = found.find(ref);
    if (it != found.end()) asked.insert(*it);
  }
  return asked;
}

std::map<std::string, BranchRef> ParseBranchRefs(std::string_view output) {
  std::map<std::string, BranchRef> refs;
  for (std::string_view line : text::Lines(output)) {
    std::vector<std::string_view> fields = text::Split(line, '\0');
    if (fields.size() != 5 || fields[0].empty()) continue;
    BranchRef ref;
    ref.Symref = fields[1];
    ref.Upstream = fields[2];
    ref.UpstreamShort = fields[3];
    // A symbolic ref whose target is gone has no date.
    if (std::optional<long long> time = text::ParseLeadingInt(fields[4]); time && !fields[4].empty()) {
      ref.CommitTime = *time;
    }
    refs.insert_or_assign(std::string(fields[0]), std::move(ref));
  }
  return refs;
}

errors::Result<std::map<std::string, BranchRef>> ReadBranchRefs(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate,
                                  {"for-each-ref",
                                   "--format=%(refname)%00%(symref)%00%(upstream)%00%(upstream:short)%00%("
                                   "committerdate:unix)",
                                   "refs/heads/", "refs/remotes/"});
  if (!r.ok()) return RunError(r);
  return ParseBranchRefs(r.output);
}

errors::Status BranchManager::Create(const std::string& name, const std::string& startCommit) const {
  // Without a start point the branch starts at HEAD of this folder. A name is never an option.
  std::vector<std::string> args = {"branch", "--end-of-options", name};
  if (!startCommit.empty()) args.push_back(startCommit);
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, args);
  if (!r.ok()) return FailedRun("failed to create branch", r);
  return {};
}

errors::Status BranchManager::Delete(const std::string& name, bool force) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"branch", force ? "-D" : "-d", "--end-of-options", name});
  if (!r.ok()) return FailedRun("failed to delete branch", r);
  return {};
}

bool BranchManager::NeverMoved(const std::string& name) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Separate,
                                  {"log", "-g", "--format=%H", "--end-of-options", "refs/heads/" + name, "--"});
  if (!r.ok()) return false;
  size_t entries = 0;
  for (std::string_view line : text::Lines(r.output)) {
    if (!text::TrimView(line).empty()) ++entries;
  }
  return entries == 1;
}

bool BranchManager::Exists(const std::string& name) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"rev-parse", "--verify", "--end-of-options", "refs/heads/" + name});
  return r.ok() && !text::TrimView(r.output).empty();
}

errors::Result<std::string> BranchManager::GetCommit(const std::string& name) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Stdout, {"rev-parse", "--verify", "--quiet", "refs/heads/" + name + "^{commit}"});
  if (!r.ok()) return errors::Error(fmt::format("failed to read branch {}: {}", name, r.error->Message()), *r.error);
  return text::Trim(r.output);
}

errors::Result<bool> BranchManager::IsMerged(const std::string& name) const {
  // Branch names hold no glob characters, so the pattern matches this one branch.
  const std::string ref = "refs/heads/" + name;
  platform::ProcessResult upstream = Run(repoPath_, OutputMode::Stdout, {"for-each-ref", "--format=%(upstream)", ref});
  if (!upstream.ok()) {
    return errors::Error(fmt::format("failed to read branch {}: {}", name, upstream.error->Message()), *upstream.error);
  }
  // An upstream that is configured but not fetched counts as none, as it does for git.
  std::string reference = "HEAD";
  if (std::string u = text::Trim(upstream.output); !u.empty()) {
    if (Run(repoPath_, OutputMode::Silent, {"rev-parse", "--verify", "--quiet", u + "^{commit}"}).ok()) reference = u;
  }
  platform::ProcessResult merged =
      Run(repoPath_, OutputMode::Stdout, {"for-each-ref", "--merged=" + reference, "--format=%(refname)", ref});
  if (!merged.ok()) {
    return errors::Error(fmt::format("failed to read branch {}: {}", name, merged.error->Message()), *merged.error);
  }
  return !text::TrimView(merged.output).empty();
}

errors::Status BranchManager::Switch(const std::string& name) const {
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"switch", "--no-guess", "--end-of-options", name});
  if (!r.ok()) return FailedRun("failed to switch branch", r);
  return {};
}

errors::Result<bool> BranchManager::HasCommitsOver(const std::string& name, const std::string& baseRef) const {
  // Full ref names, whatever the branches are called: never an option, a tag or a file.
  // Standard error apart: it is not part of the count, but it says why git failed.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Separate,
                                  {"rev-list", "--count", "--end-of-options", baseRef + "..refs/heads/" + name, "--"});
  if (!r.ok()) return RunError(r);
  // Any answer but "0" counts as yes.
  return text::TrimView(r.output) != "0";
}

errors::Status BranchManager::Push(const std::string& name) const {
  // A full refspec after the options' end, so no name (--mirror, --delete, a tag's) can
  // make the push do anything but send this one branch.
  const std::string ref = "refs/heads/" + name;
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Terminal, {"push", "-u", "--end-of-options", "origin", ref + ":" + ref});
  if (!r.ok()) return *r.error;
  return {};
}

}  // namespace git
