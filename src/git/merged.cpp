// History questions about finished branches: merged refs, moved refs, changes in a base.
#include "git/merged.h"

#include <algorithm>

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

errors::Result<MergedRefs> ReadMergedRefs(const std::string& dir, const std::string& baseRef,
                                          const std::vector<std::string>& refs) {
  // Full ref names are never options; the base is asked with the others, as it is merged
  // into itself, and gives its tree.
  std::vector<std::string> args = {"for-each-ref", "--merged=" + baseRef, "--format=%(refname)%00%(tree)", baseRef};
  args.insert(args.end(), refs.begin(), refs.end());
  platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
  if (!r.ok()) return RunError(r);
  const std::set<std::string> asked(refs.begin(), refs.end());
  MergedRefs merged;
  for (std::string_view line : text::Lines(r.output)) {
    size_t nul = line.find('\0');
    if (nul == std::string_view::npos) continue;
    std::string ref(line.substr(0, nul));
    if (ref == baseRef) merged.BaseTree = line.substr(nul + 1);
    // A pattern also matches the refs below it (refs/heads/a/b for refs/heads/a).
    if (asked.contains(ref)) merged.Merged.insert(std::move(ref));
  }
  if (merged.BaseTree.empty()) return errors::Error("failed to read " + baseRef + ": git named no commit");
  return merged;
}

std::set<std::string> ParseMovedRefs(std::string_view output) {
  std::map<std::string, std::string, std::less<>> first;
  std::set<std::string> moved;
  for (std::string_view line : text::Lines(output)) {
    size_t nul = line.find('\0');
    size_t at = line.rfind("@{", nul);
    if (nul == std::string_view::npos || at == std::string_view::npos) continue;
    std::string ref(line.substr(0, at));
    std::string commit(line.substr(nul + 1));
    auto [known, added] = first.emplace(ref, commit);
    if (!added && known->second != commit) moved.insert(std::move(ref));
  }
  return moved;
}

errors::Result<std::set<std::string>> MovedRefs(const std::string& dir, const std::vector<std::string>& refs) {
  std::vector<std::string> args = {"log", "-g", "--format=%gD%x00%H", "--end-of-options"};
  args.insert(args.end(), refs.begin(), refs.end());
  args.push_back("--");
  platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
  if (!r.ok()) return RunError(r);
  return ParseMovedRefs(r.output);
}

namespace {

// The base's commits that are looked at for one squashing a branch's changes, newest first.
constexpr size_t kMaxSquashCommits = 8;

// The result of merging `ref` into `commit`: whether it is clean, and its tree.
struct Merge {
  bool Clean = false;
  std::string Tree;
};
errors::Result<Merge> mergeInto(const std::string& dir, const std::string& commit, const std::string& ref) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {"merge-tree", "--write-tree", "--no-messages", "--name-only", commit, ref});
  // Exit status 1 is a conflict; the tree comes first either way.
  if (!r.ok() && r.shellStatus != 1) return RunError(r);
  return Merge{r.ok(), text::Trim(r.output.substr(0, r.output.find('\n')))};
}

// Whether every commit of the branch has an equivalent in the base (git cherry marks it
// "-", and one without "+").
errors::Result<bool> everyCommitIn(const std::string& dir, const std::string& baseRef, const std::string& ref) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"cherry", baseRef, ref});
  if (!r.ok()) return RunError(r);
  for (std::string_view line : text::Lines(r.output)) {
    if (!line.starts_with("- ")) return false;
  }
  return true;
}

std::set<std::string> nulSeparated(std::string_view text) {
  std::set<std::string> items;
  for (std::string_view item : text::Split(text, '\0')) {
    if (item.starts_with('\n')) item.remove_prefix(1);
    if (!item.empty()) items.emplace(item);
  }
  return items;
}

// Whether one commit of the base since the branch left it holds all of the branch's
// changes: merging the branch into that commit leaves its tree as it is. Only commits
// that touch every path the branch changed can; the newest few of them are tried.
errors::Result<bool> squashedInto(const std::string& dir, const std::string& baseRef, const std::string& ref) {
  platform::ProcessResult diff = Run(dir, OutputMode::Separate,
                                     {"diff", "--name-only", "-z", "--no-renames", "--no-ext-diff", "--end-of-options",
                                      baseRef + "..." + ref, "--"});
  if (!diff.ok()) return RunError(diff);
  const std::set<std::string> paths = nulSeparated(diff.output);
  if (paths.empty()) return false;
  // Each commit: \x01, its id, a blank and its tree, a NUL, then the paths it touched.
  platform::ProcessResult log = Run(dir, OutputMode::Separate,
                                    {"log", "-z", "--no-merges", "--no-renames", "--name-only", "--format=%x01%H %T",
                                     "--end-of-options", baseRef, "^" + ref, "--"});
  if (!log.ok()) return RunError(log);
  size_t tried = 0;
  for (std::string_view record : text::Split(log.output, '\x01')) {
    size_t header = record.find('\0');
    size_t blank = record.find(' ');
    if (header == std::string_view::npos || blank > header) continue;
    const std::set<std::string> touched = nulSeparated(record.substr(header + 1));
    if (!std::includes(touched.begin(), touched.end(), paths.begin(), paths.end())) continue;
    if (++tried > kMaxSquashCommits) break;
    std::string commit(record.substr(0, blank));
    TRY_ASSIGN(Merge merge, mergeInto(dir, commit, ref));
    if (merge.Clean && merge.Tree == record.substr(blank + 1, header - blank - 1)) return true;
  }
  return false;
}

}  // namespace

errors::Result<bool> ChangesAreIn(const std::string& dir, const std::string& baseRef, const std::string& baseTree,
                                  const std::string& ref) {
  TRY_ASSIGN(Merge merge, mergeInto(dir, baseRef, ref));
  if (merge.Clean) return merge.Tree == baseTree;
  // The base changed the same lines since: the branch's commits may each be there, or
  // all of them in one commit before that change.
  TRY_ASSIGN(bool each, everyCommitIn(dir, baseRef, ref));
  if (each) return true;
  return squashedInto(dir, baseRef, ref);
}

}  // namespace git
