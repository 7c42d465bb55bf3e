// Asking gh for the repository's pull requests, and what they say of one branch.
#include "session/pull_requests.h"

#include "platform/process.h"
#include "text/text.h"

namespace session {

namespace {

// Pull requests asked for at most: gh lists the newest first, and a session's pull
// request is seldom older than that many.
constexpr const char* kLimit = "1000";

}  // namespace

std::vector<ListedPullRequest> ParsePullRequests(std::string_view output) {
  std::vector<ListedPullRequest> requests;
  for (std::string_view line : text::Lines(output)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string_view> fields = text::Split(line, '\t');
    if (fields.size() != 3 || fields[0].empty()) continue;
    ListedPullRequest request;
    request.Branch = fields[0];
    request.Commit = fields[1];
    if (fields[2] == "OPEN") {
      request.Status = ListedPullRequest::State::Open;
    } else if (fields[2] == "MERGED") {
      request.Status = ListedPullRequest::State::Merged;
    } else if (fields[2] == "CLOSED") {
      request.Status = ListedPullRequest::State::Closed;
    } else {
      continue;
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

std::optional<std::vector<ListedPullRequest>> ListPullRequests(const std::string& dir) {
  if (platform::LookPath("gh").empty()) return std::nullopt;
  // Branch names hold no tab or line break (git refuses them), so one line a request.
  // Standard input is empty: gh never stops to ask.
  platform::ProcessResult r =
      platform::RunProcess("gh",
                           {"pr", "list", "--state", "all", "--limit", kLimit, "--json", "headRefName,headRefOid,state",
                            "--jq", ".[] | [.headRefName, .headRefOid, .state] | join(\"\\t\")"},
                           dir, platform::OutputMode::Separate);
  if (!r.ok()) return std::nullopt;
  return ParsePullRequests(r.output);
}

std::optional<ListedPullRequest::State> PullRequestStateOf(const std::vector<ListedPullRequest>& requests, std::string_view branch,
                                                     std::string_view commit) {
  std::optional<ListedPullRequest::State> state;
  if (commit.empty()) return state;
  for (const ListedPullRequest& request : requests) {
    if (request.Branch != branch || request.Commit != commit) continue;
    if (request.Status == ListedPullRequest::State::Open) return request.Status;
    if (!state || request.Status == ListedPullRequest::State::Merged) state = request.Status;
  }
  return state;
}

}  // namespace session
