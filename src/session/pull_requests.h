// The states of the repository's pull requests, as the GitHub CLI (gh) tells them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// One pull request: the branch it comes from, that branch's commit when it was last
// updated, and its state.
struct ListedPullRequest {
  enum class State { Open, Merged, Closed };
  std::string Branch;
  std::string Commit;
  State Status = State::Open;

  bool operator==(const ListedPullRequest&) const = default;
};

// The pull requests of the repository in `dir`, open, merged and closed, from one gh run;
// nothing when gh is not installed, not signed in, or fails for another reason.
std::optional<std::vector<ListedPullRequest>> ListPullRequests(const std::string& dir);
// Reads the lines ListPullRequests asks gh for: branch, commit and state, tab-separated.
// A line of another shape, or with a state gh does not give, is left out.
std::vector<ListedPullRequest> ParsePullRequests(std::string_view output);

// How the pull requests of `branch` at `commit` stand: one still open keeps the branch;
// else one merged, else one closed. Pull requests of the branch at another commit (it
// moved since) say nothing.
std::optional<ListedPullRequest::State> PullRequestStateOf(const std::vector<ListedPullRequest>& requests, std::string_view branch,
                                                     std::string_view commit);

}  // namespace session
