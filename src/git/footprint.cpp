// The paths a rebase touches: asked of git in a few runs, looked for on disk, and taken
// back after an abort.
#include "git/footprint.h"

#include <algorithm>

#include "git/run.h"
#include "platform/env.h"
#include "platform/files.h"

namespace git {
namespace {

using platform::OutputMode;

// The folders above `path`, outermost first: "a", "a/b" for "a/b/c".
std::vector<std::string> parentsOf(const std::string& path) {
  std::vector<std::string> parents;
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    parents.push_back(path.substr(0, slash));
  }
  return parents;
}

std::string onDisk(const std::string& root, const std::string& path) { return platform::JoinPath({root, path}); }

// Whether the footprint names a path below `folder` that HEAD tracks: the folder is then
// git's own, not only the user's.
bool hasTrackedBelow(const RebaseFootprint& footprint, const std::string& folder) {
  const std::string prefix = folder + "/";
  for (auto it = footprint.Paths.lower_bound(prefix); it != footprint.Paths.end() && it->first.starts_with(prefix);
       ++it) {
    if (it->second) return true;
  }
  return false;
}

bool tracked(const RebaseFootprint& footprint, const std::string& path) {
  auto it = footprint.Paths.find(path);
  return it != footprint.Paths.end() && it->second;
}

}  // namespace

std::vector<TreeChange> ParseLogNameStatus(std::string_view output, bool& linear) {
  std::vector<TreeChange> changes;
  linear = true;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view field = output.substr(start, end - start);
    start = end + 1;
    // The format's line ends before the first change.
    while (!field.empty() && field.front() == '\n') field.remove_prefix(1);
    if (field.empty()) continue;
    if (field.front() == '\x01') {
      // A commit: its parents, a blank between two.
      if (field.find(' ') != std::string_view::npos) linear = false;
      continue;
    }
    // A change: its status (a letter, maybe with a score), then its path.
    if (start >= output.size()) break;
    end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    changes.push_back({field.front(), std::string(output.substr(start, end - start))});
    start = end + 1;
  }
  return changes;
}

RebaseFootprint MakeFootprint(const std::vector<TreeChange>& endTrees, const std::vector<TreeChange>& replayed,
                              bool linear, const std::set<std::string>* tracked) {
  RebaseFootprint footprint;
  // Only HEAD lacks what the revision adds; it has what the revision changes or removes.
  for (const TreeChange& c : endTrees) footprint.Paths.emplace(c.Path, c.Status != 'A');
  for (const TreeChange& c : replayed) {
    if (footprint.Paths.contains(c.Path)) continue;
    bool inHead = false;
    if (linear) {
      // The newest change comes first: HEAD has the path unless that change removed it.
      inHead = c.Status != 'D';
    } else if (tracked != nullptr) {
      inHead = tracked->contains(c.Path);
    }
    footprint.Paths.emplace(c.Path, inHead);
  }
  return footprint;
}

errors::Result<RebaseFootprint> GetRebaseFootprint(const std::string& root, const std::string& revision,
                                                   bool replays) {
  platform::ProcessResult ends =
      Run(root, OutputMode::Separate,
          {"diff-tree", "-r", "-z", "--no-renames", "--name-status", "--end-of-options", "HEAD", revision, "--"});
  if (!ends.ok()) return RunError(ends);
  std::vector<TreeChange> endTrees = ParseNameStatus(ends.output);
  if (!replays) return MakeFootprint(endTrees, {}, true, nullptr);

  // Every commit the rebase replays, in one run. The options keep the user's settings
  // (signatures, colours, relative paths, an outside diff program) out of the text.
  platform::ProcessResult log =
      Run(root, OutputMode::Separate,
          {"log", "-z", "--no-color", "--no-show-signature", "--no-ext-diff", "--no-relative", "--no-renames",
           "--name-status", "--format=%x01%P", "--end-of-options", revision + "..HEAD", "--"});
  if (!log.ok()) return RunError(log);
  bool linear = true;
  std::vector<TreeChange> replayed = ParseLogNameStatus(log.output, linear);
  if (linear) return MakeFootprint(endTrees, replayed, true, nullptr);

  // Merges among them: which change is the last one HEAD saw is not told by the order,
  // so the index (which matches HEAD in a clean worktree) says what is tracked.
  platform::ProcessResult files = Run(root, OutputMode::Separate, {"ls-files", "-z", "--full-name"});
  if (!files.ok()) return RunError(files);
  std::set<std::string> tracked;
  size_t start = 0;
  while (start < files.output.size()) {
    size_t end = files.output.find('\0', start);
    if (end == std::string::npos) end = files.output.size();
    tracked.emplace(files.output.substr(start, end - start));
    start = end + 1;
  }
  return MakeFootprint(endTrees, replayed, false, &tracked);
}

std::vector<std::string> FootprintInTheWay(const std::string& root, const RebaseFootprint& footprint) {
  std::vector<std::string> inTheWay;
  std::set<std::string> seen;
  for (const auto& [path, inHead] : footprint.Paths) {
    // What HEAD tracks is git's to replace.
    if (inHead) continue;
    std::string blocker;
    platform::EntryType at = platform::EntryAt(onDisk(root, path));
    if (at == platform::EntryType::Other || (at == platform::EntryType::Folder && !hasTrackedBelow(footprint, path))) {
      // Something at the path itself: a file, a link, or a folder git does not track.
      blocker = path;
    } else if (at == platform::EntryType::None) {
      // A file or link where the rebase needs a folder.
      for (const std::string& parent : parentsOf(path)) {
        if (platform::EntryAt(onDisk(root, parent)) == platform::EntryType::Other) {
          if (!tracked(footprint, parent)) blocker = parent;
          break;
        }
      }
    }
    if (!blocker.empty() && seen.insert(blocker).second) inTheWay.push_back(blocker);
  }
  return inTheWay;
}

std::set<std::string> ExistingUntracked(const std::string& root, const RebaseFootprint& footprint) {
  std::set<std::string> existing;
  for (const auto& [path, inHead] : footprint.Paths) {
    if (inHead) continue;
    if (platform::EntryAt(onDisk(root, path)) != platform::EntryType::None) existing.insert(path);
    for (const std::string& parent : parentsOf(path)) {
      if (existing.contains(parent)) continue;
      if (platform::EntryAt(onDisk(root, parent)) != platform::EntryType::None) existing.insert(parent);
    }
  }
  return existing;
}

void RemoveWrittenPaths(const std::string& root, const RebaseFootprint& footprint,
                        const std::set<std::string>& before) {
  std::set<std::string> folders;
  for (const auto& [path, inHead] : footprint.Paths) {
    if (inHead || before.contains(path)) continue;
    // A folder goes only when empty, after what was written into it.
    if (platform::EntryAt(onDisk(root, path)) == platform::EntryType::Other) {
      (void)platform::RemoveEntry(onDisk(root, path));
    } else {
      folders.insert(path);
    }
    for (const std::string& parent : parentsOf(path)) {
      if (!before.contains(parent)) folders.insert(parent);
    }
  }
  // The deepest first, so that a folder is empty once what it held is gone.
  std::vector<std::string> deepestFirst(folders.begin(), folders.end());
  std::sort(deepestFirst.begin(), deepestFirst.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  for (const std::string& folder : deepestFirst) {
    if (platform::EntryAt(onDisk(root, folder)) == platform::EntryType::Folder) {
      (void)platform::RemoveEntry(onDisk(root, folder));
    }
  }
}

}  // namespace git
