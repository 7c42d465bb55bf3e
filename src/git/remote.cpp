// Remotes: their addresses and remote-tracking branches, a pull request's fetch, a
// branch's settings and its push.
#include "git/remote.h"

#include <fmt/core.h>

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

std::vector<Remote> ParseRemotes(std::string_view output) {
  constexpr std::string_view kPrefix = "remote.";
  constexpr std::string_view kSuffix = ".url";
  std::vector<Remote> remotes;
  // Each entry is "<key>\n<value>\0"; a remote's name may hold dots, so the key's ends
  // are taken off rather than its parts split.
  for (std::string_view entry : text::Split(output, '\0')) {
    size_t nl = entry.find('\n');
    if (nl == std::string_view::npos) continue;
    std::string_view key = entry.substr(0, nl);
    if (!key.starts_with(kPrefix) || !key.ends_with(kSuffix) || key.size() <= kPrefix.size() + kSuffix.size()) continue;
    std::string name(key.substr(kPrefix.size(), key.size() - kPrefix.size() - kSuffix.size()));
    // A second address of the same remote is git's business; the first one names it.
    bool known = false;
    for (const Remote& r : remotes) known = known || r.Name == name;
    if (!known) remotes.push_back(Remote{std::move(name), std::string(entry.substr(nl + 1))});
  }
  return remotes;
}

errors::Result<std::vector<Remote>> ReadRemotes(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"config", "-z", "--get-regexp", "^remote\\..*\\.url$"});
  // git says "nothing found" with status 1 and no words.
  if (!r.ok() && r.errorOutput.empty() && r.output.empty()) return std::vector<Remote>{};
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to read remotes");
  return ParseRemotes(r.output);
}

errors::Result<std::map<std::string, std::string>> ReadRefCommits(const std::string& dir,
                                                                  const std::vector<std::string>& refs) {
  std::map<std::string, std::string> found;
  if (refs.empty()) return found;
  // Every name starts with "refs/", so none is read as an option.
  std::vector<std::string> args = {"for-each-ref", "--format=%(refname)%00%(objectname)%00%(symref)"};
  args.insert(args.end(), refs.begin(), refs.end());
  platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
  if (!r.ok()) return RunError(r);
  for (std::string_view line : text::Lines(r.output)) {
    std::vector<std::string_view> fields = text::Split(line, '\0');
    if (fields.size() != 3 || !fields[2].empty()) continue;
    std::string ref(fields[0]);
    // A pattern matches the refs below it too; only the names asked count.
    for (const std::string& asked : refs) {
      if (asked == ref) found.emplace(ref, std::string(fields[1]));
    }
  }
  return found;
}

errors::Result<std::vector<std::string>> ListBranchNames(const std::string& dir) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {"for-each-ref", "--format=%(refname)%00%(symref)", "refs/heads", "refs/remotes"});
  if (!r.ok()) return RunError(r);
  std::vector<std::string> names;
  for (std::string_view line : text::Lines(r.output)) {
    std::vector<std::string_view> fields = text::Split(line, '\0');
    if (fields.size() != 2 || !fields[1].empty()) continue;
    std::string_view ref = fields[0];
    for (std::string_view prefix : {std::string_view("refs/heads/"), std::string_view("refs/remotes/")}) {
      if (ref.starts_with(prefix)) names.emplace_back(ref.substr(prefix.size()));
    }
  }
  return names;
}

bool IsValidBranchName(const std::string& dir, const std::string& name) {
  if (name.empty() || name.starts_with('-')) return false;
  // check-ref-format takes the word after --branch as the name, whatever it looks like;
  // it prints the branch the name stands for, which must be the name itself.
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"check-ref-format", "--branch", name});
  std::string shown = r.output;
  if (shown.ends_with('\n')) shown.pop_back();
  return r.ok() && shown == name;
}

errors::Status FetchPullRequest(const std::string& dir, const std::string& remote, int number,
                                const std::string& branch) {
  const std::string refspec = fmt::format("refs/pull/{}/head:refs/heads/{}", number, branch);
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {"fetch", "--no-tags", "--end-of-options", remote, refspec});
  if (!r.ok()) return errors::Wrap(RunError(r), fmt::format("failed to fetch pull request #{}", number));
  return {};
}

errors::Status SetConfig(const std::string& dir, const std::string& key, const std::string& value) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"config", "--end-of-options", key, value});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to set " + key);
  return {};
}

errors::Result<std::optional<std::string>> GetConfig(const std::string& dir, const std::string& key) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"config", "--get", "--end-of-options", key});
  // Status 1 without a word: the setting is not there.
  if (!r.ok() && r.errorOutput.empty()) return std::optional<std::string>{};
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to read " + key);
  std::string value = std::move(r.output);
  if (value.ends_with('\n')) value.pop_back();
  return std::optional<std::string>(std::move(value));
}

errors::Status PushBranchTo(const std::string& dir, const std::string& remote, const std::string& branch,
                            const std::string& ref) {
  // A full refspec after the options' end: the push sends this one branch, nothing else.
  platform::ProcessResult r =
      Run(dir, OutputMode::Terminal, {"push", "--end-of-options", remote, "refs/heads/" + branch + ":" + ref});
  if (!r.ok()) return *r.error;
  return {};
}

}  // namespace git
