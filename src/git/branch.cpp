// Branch operations run in one folder: create, delete, test, read and switch.
#include "git/branch.h"

#include <fmt/core.h>

#include "git/run.h"
#include "text/text.h"

namespace git {

using platform::OutputMode;

errors::Status BranchManager::Create(const std::string& name) const {
  // No start point: the branch starts at HEAD of this folder. A name is never an option.
  platform::ProcessResult r = Run(repoPath_, OutputMode::Combined, {"branch", "--end-of-options", name});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to create branch: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

errors::Status BranchManager::Delete(const std::string& name, bool force) const {
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Combined, {"branch", force ? "-D" : "-d", "--end-of-options", name});
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to delete branch: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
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
  if (!r.ok()) {
    return errors::Error(fmt::format("failed to switch branch: {}, output: {}", r.error->Message(), r.output),
                         *r.error);
  }
  return {};
}

errors::Result<bool> BranchManager::HasCommitsOver(const std::string& name, const std::string& base) const {
  // Both are local branches, whatever they are called: never an option, a tag or a file.
  // Standard error apart: it is not part of the count, but it says why git failed.
  platform::ProcessResult r =
      Run(repoPath_, OutputMode::Separate,
          {"rev-list", "--count", "--end-of-options", "refs/heads/" + base + "..refs/heads/" + name, "--"});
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
