// Carrying uncommitted work: recorded through temporary index files, put in place with
// git's own stash merge, stored and cleared only when asked.
#include "git/carry.h"

#include <fmt/core.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>

#include "git/run.h"
#include "platform/env.h"
#include "platform/files.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

namespace {

constexpr const char* kIndexFileVar = "GIT_INDEX_FILE";
// An index of a few million files is a few hundred megabytes; nothing real is larger.
constexpr size_t kMaxIndexBytes = size_t{4} << 30;

// git's output less the one line break it ends a single value with (a path may end in
// blanks, so Trim would not do).
std::string oneValue(std::string output) {
  if (output.ends_with('\n')) output.pop_back();
  if (output.ends_with('\r')) output.pop_back();
  return output;
}

// The NUL-separated entries of a -z listing.
std::vector<std::string> nulSeparated(std::string_view output) {
  std::vector<std::string> entries;
  while (!output.empty()) {
    size_t end = output.find('\0');
    if (end != 0) entries.emplace_back(output.substr(0, end));
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
  return entries;
}

// While one lives, the variable `name` is `value` for this process and the git runs it
// makes; then it is as it was. Commands that carry work run git one step at a time, on
// one thread.
class EnvScope {
 public:
  EnvScope(const char* name, const std::string& value) : name_(name) {
    if (platform::HasEnv(name)) before_ = platform::Getenv(name);
    platform::SetEnv(name, value);
  }
  ~EnvScope() { platform::SetEnv(name_, before_); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// git reads and writes the index file `path` in place of the worktree's own.
class IndexFileScope {
 public:
  explicit IndexFileScope(const std::string& path) : var_(kIndexFileVar, path) {}

 private:
  EnvScope var_;
};

// A file name beside `indexFile` that nothing holds, removed again when the value goes.
class TempFile {
 public:
  explicit TempFile(const std::string& indexFile) {
    std::random_device random;
    for (int i = 0; i < 100; ++i) {
      path_ = fmt::format("{}.tandrel-{:08x}", indexFile, random());
      if (!platform::PathExists(path_)) return;
    }
  }
  ~TempFile() {
    if (platform::PathExists(path_)) (void)platform::RemoveEntry(path_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

errors::Result<std::string> writeTree(const std::string& root) {
  platform::ProcessResult r = Run(root, OutputMode::Separate, {"write-tree"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to record the uncommitted changes");
  return text::Trim(r.output);
}

errors::Result<std::string> commitTree(const std::string& root, const std::string& tree,
                                       const std::vector<std::string>& parents, const std::string& message) {
  std::vector<std::string> args = {"commit-tree", "--no-gpg-sign"};
  for (const std::string& parent : parents) {
    args.push_back("-p");
    args.push_back(parent);
  }
  args.push_back("-m");
  args.push_back(message);
  args.push_back("--end-of-options");
  args.push_back(tree);
  platform::ProcessResult r = Run(root, OutputMode::Separate, args);
  if (!r.ok()) {
    // A user who never told git a name and address can still stash: git signs such
    // stashes "git stash <git@stash>", and so does this, for what the user did not set.
    std::vector<std::unique_ptr<EnvScope>> ident;
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) {
      if (!platform::HasEnv(name)) ident.push_back(std::make_unique<EnvScope>(name, "git stash"));
    }
    for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) {
      if (!platform::HasEnv(name)) ident.push_back(std::make_unique<EnvScope>(name, "git@stash"));
    }
    if (!ident.empty()) r = Run(root, OutputMode::Separate, args);
  }
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to record the uncommitted changes");
  return text::Trim(r.output);
}

// The tree of the untracked files (not ignored) of `root`, made in an index of their
// own; empty when there are none.
errors::Result<std::string> untrackedTree(const std::string& root, const std::string& indexFile) {
  platform::ProcessResult listed =
      Run(root, OutputMode::Separate, {"ls-files", "-z", "--others", "--exclude-standard", "--full-name"});
  if (!listed.ok()) return errors::Wrap(RunError(listed), "failed to list untracked files");
  if (listed.output.empty()) return std::string();
  // The names go to git in a file: any number of them, line breaks and all, and each
  // taken literally, never as a pattern.
  TempFile names(indexFile);
  TRY(platform::WriteWholeFile(names.path(), listed.output, 0600));
  TempFile index(indexFile);
  IndexFileScope scope(index.path());
  platform::ProcessResult added =
      Run(root, OutputMode::Separate,
          {"--literal-pathspecs", "add", "--pathspec-from-file=" + names.path(), "--pathspec-file-nul"});
  if (!added.ok()) return errors::Wrap(RunError(added), "failed to record the untracked files");
  return writeTree(root);
}

}  // namespace

errors::Result<std::string> ResolveCommit(const std::string& dir, const std::string& name) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {"rev-parse", "--verify", "--quiet", "--end-of-options", name + "^{commit}"});
  if (!r.ok() || text::TrimView(r.output).empty()) return errors::Error("unknown commit: " + name);
  return text::Trim(r.output);
}

errors::Result<std::string> FirstConflictedPath(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"ls-files", "-z", "--unmerged", "--full-name"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to read the index");
  std::vector<std::string> entries = nulSeparated(r.output);
  if (entries.empty()) return std::string();
  // "<mode> <object> <stage>\t<path>"
  size_t tab = entries.front().find('\t');
  return tab == std::string::npos ? entries.front() : entries.front().substr(tab + 1);
}

errors::Result<std::string> IndexFile(const std::string& dir) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {"rev-parse", "--path-format=absolute", "--git-path", "index"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to find the index");
  return oneValue(std::move(r.output));
}

errors::Result<std::string> TopLevel(const std::string& dir) {
  platform::ProcessResult r = Run(dir, OutputMode::Separate, {"rev-parse", "--show-toplevel"});
  if (!r.ok()) return errors::Wrap(RunError(r), "failed to find the worktree's top folder");
  std::string top = oneValue(std::move(r.output));
  if (top.empty()) return errors::Error("no worktree here to carry changes from");
  return top;
}

namespace {

struct Trees {
  std::string index, worktree, untracked;
  std::string joined() const { return index + " " + worktree + " " + untracked; }
};

errors::Result<Trees> recordTrees(const std::string& root, const std::string& indexFile) {
  // The worktree's own index is only ever read: a copy takes every write, git's refreshed
  // file times and cached trees included.
  TempFile index(indexFile);
  if (!platform::IsNotExist(indexFile)) {
    TRY_ASSIGN(std::string bytes, platform::ReadWholeFile(indexFile, kMaxIndexBytes));
    TRY(platform::WriteWholeFile(index.path(), bytes, 0600));
  }
  Trees trees;
  {
    IndexFileScope scope(index.path());
    TRY_ASSIGN(trees.index, writeTree(root));
    // Tracked files as they are on disk: changed, deleted, their modes.
    platform::ProcessResult updated = Run(root, OutputMode::Separate, {"add", "--update"});
    if (!updated.ok()) return errors::Wrap(RunError(updated), "failed to record the uncommitted changes");
    TRY_ASSIGN(trees.worktree, writeTree(root));
  }
  TRY_ASSIGN(trees.untracked, untrackedTree(root, indexFile));
  return trees;
}

}  // namespace

errors::Result<std::string> WorkTrees(const std::string& root, const std::string& indexFile) {
  TRY_ASSIGN(Trees trees, recordTrees(root, indexFile));
  return trees.joined();
}

errors::Result<Work> RecordWork(const std::string& root, const std::string& indexFile, const std::string& branch,
                                const std::string& message) {
  platform::ProcessResult head =
      Run(root, OutputMode::Separate, {"log", "-1", "--format=%H%x00%T%x00%h %s", "HEAD", "--"});
  if (!head.ok()) return errors::Wrap(RunError(head), "failed to read HEAD");
  std::vector<std::string> facts = nulSeparated(oneValue(std::move(head.output)));
  if (facts.size() < 2) return errors::Error("failed to read HEAD");
  Work work;
  work.Head = facts[0];
  const std::string& headTree = facts[1];
  const std::string on = branch.empty() ? "(no branch)" : branch;
  const std::string summary = facts.size() > 2 ? facts[2] : work.Head;

  TRY_ASSIGN(Trees trees, recordTrees(root, indexFile));
  work.Trees = trees.joined();
  if (trees.index == headTree && trees.worktree == headTree && trees.untracked.empty()) return work;

  TRY_ASSIGN(work.Index, commitTree(root, trees.index, {work.Head}, fmt::format("index on {}: {}", on, summary)));
  std::vector<std::string> parents = {work.Head, work.Index};
  if (!trees.untracked.empty()) {
    TRY_ASSIGN(work.Untracked,
               commitTree(root, trees.untracked, {}, fmt::format("untracked files on {}: {}", on, summary)));
    parents.push_back(work.Untracked);
  }
  TRY_ASSIGN(work.Commit, commitTree(root, trees.worktree, parents, fmt::format("On {}: {}", on, message)));
  return work;
}

errors::Status ApplyWork(const std::string& dir, const Work& work) {
  platform::ProcessResult r = Run(dir, OutputMode::Combined, {"stash", "apply", "--index", "--quiet", work.Commit});
  if (!r.ok()) return FailedRun("failed to apply the uncommitted changes", r);
  return {};
}

std::vector<std::string> CollidingPaths(const std::string& dir, const Work& work, const std::string& base) {
  std::vector<std::string> paths;
  auto add = [&](const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  platform::ProcessResult unmerged =
      Run(dir, OutputMode::Separate, {"diff", "--name-only", "-z", "--diff-filter=U", "--no-renames"});
  if (unmerged.ok()) {
    for (const std::string& path : nulSeparated(unmerged.output)) add(path);
  }
  auto changed = [&](const std::vector<std::string>& args) {
    platform::ProcessResult r = Run(dir, OutputMode::Separate, args);
    return r.ok() ? nulSeparated(r.output) : std::vector<std::string>{};
  };
  auto between = [&](const std::string& from, const std::string& to) {
    return changed({"diff-tree", "-r", "-z", "--name-only", "--no-renames", "--no-commit-id", from, to});
  };
  std::vector<std::string> onBase = between(work.Head, base);
  std::vector<std::string> ours = between(work.Head, work.Commit);
  for (const std::string& path : between(work.Head, work.Index)) ours.push_back(path);
  if (!work.Untracked.empty()) {
    for (const std::string& path : changed({"ls-tree", "-r", "-z", "--name-only", work.Untracked})) {
      ours.push_back(path);
    }
  }
  for (const std::string& path : ours) {
    if (std::find(onBase.begin(), onBase.end(), path) != onBase.end()) add(path);
  }
  return paths;
}

errors::Status StoreWork(const std::string& dir, const Work& work, const std::string& message) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Combined, {"stash", "store", "--quiet", "--message", message, work.Commit});
  if (!r.ok()) return FailedRun("failed to save the uncommitted changes in a stash", r);
  return {};
}

errors::Status ClearWork(const std::string& root) {
  platform::ProcessResult reset = Run(root, OutputMode::Combined, {"reset", "--hard", "--quiet"});
  if (!reset.ok()) return FailedRun("failed to clear the uncommitted changes", reset);
  // Without -x: ignored files are no part of the work, and stay.
  platform::ProcessResult clean = Run(root, OutputMode::Combined, {"clean", "--force", "-d", "--quiet"});
  if (!clean.ok()) return FailedRun("failed to clear the untracked files", clean);
  return {};
}

}  // namespace git
