// Remotes and what the repository knows of them: their addresses, their remote-tracking
// branches, fetching a pull request's head, and a branch's settings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"

namespace git {

struct Remote {
  std::string Name;
  std::string URL;  // remote.<name>.url

  bool operator==(const Remote&) const = default;
};

// The remotes that have an address, in the order git keeps them in its settings.
errors::Result<std::vector<Remote>> ReadRemotes(const std::string& dir);
// Reads "config -z --get-regexp" output of remote.<name>.url keys.
std::vector<Remote> ParseRemotes(std::string_view output);

// The commits of those of `refs` (full names) that exist and are no symbolic ref (such
// as refs/remotes/origin/HEAD), asked in one run; a name that is no ref is left out.
errors::Result<std::map<std::string, std::string>> ReadRefCommits(const std::string& dir,
                                                                  const std::vector<std::string>& refs);

// The local branches, then the remote-tracking branches as <remote>/<branch> (symbolic
// refs left out), each in git's order.
errors::Result<std::vector<std::string>> ListBranchNames(const std::string& dir);

// Whether git takes `name` for a new local branch's name, exactly as written: never an
// option, never "@{-1}" or another name git would read as a different branch.
bool IsValidBranchName(const std::string& dir, const std::string& name);

// Fetches refs/pull/<number>/head from `remote` into the new local branch `branch`.
errors::Status FetchPullRequest(const std::string& dir, const std::string& remote, int number,
                                const std::string& branch);

// Sets the repository setting `key` (which starts with a section name) to `value`.
errors::Status SetConfig(const std::string& dir, const std::string& key, const std::string& value);
// The repository setting `key`; nothing when it is not set.
errors::Result<std::optional<std::string>> GetConfig(const std::string& dir, const std::string& key);

// Pushes the local branch `branch` to `ref` (a full ref name) of `remote` (a name or an
// address), with git's own progress and messages on the terminal.
errors::Status PushBranchTo(const std::string& dir, const std::string& remote, const std::string& branch,
                            const std::string& ref);

}  // namespace git
