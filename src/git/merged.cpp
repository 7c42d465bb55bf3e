// History questions about finished branches: merged refs, moved refs, changes in a base.
#include "git/merged.h"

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

errors::Result<bool> ChangesAreIn(const std::string& dir, const std::string& baseRef, const std::string& baseTree,
                                  const std::string& ref) {
  // Exit status 1 is a conflict; the tree comes first either way.
  platform::ProcessResult merge =
      Run(dir, OutputMode::Separate, {"merge-tree", "--write-tree", "--no-messages", "--name-only", baseRef, ref});
  if (merge.ok()) return text::Trim(merge.output.substr(0, merge.output.find('\n'))) == baseTree;
  if (merge.shellStatus != 1) return RunError(merge);
  platform::ProcessResult cherry = Run(dir, OutputMode::Separate, {"cherry", baseRef, ref});
  if (!cherry.ok()) return RunError(cherry);
  // "+ <commit>" for a commit without an equivalent in the base, "- <commit>" for one with.
  for (std::string_view line : text::Lines(cherry.output)) {
    if (!line.starts_with("- ")) return false;
  }
  return true;
}

}  // namespace git
