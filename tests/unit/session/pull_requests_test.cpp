// gh's pull request lines read from text, and what they say of one branch.
#include "session/pull_requests.h"

#include <gtest/gtest.h>

namespace {

using session::ListedPullRequest;
using State = ListedPullRequest::State;

TEST(ParsePullRequests, KeepsWellFormedLinesOnly) {
  // A line needs three tab-separated fields, a branch and one of the three known states. The `\r`
  // before a newline is dropped, or `CLOSED\r` would be no known state, and the last line counts
  // without a newline. An empty commit is kept here, because `PullRequestStateOf` matches nothing
  // on it.
  EXPECT_EQ(session::ParsePullRequests("feature/a\t1111\tMERGED\n"
                                       "feature/b\t2222\tCLOSED\r\n"
                                       "feature/c\t3333\tOPEN\n"
                                       "feature/d\t4444\tDRAFT\n"
                                       "too\tfew\n"
                                       "\t5555\tOPEN\n"
                                       "feature/e\t\tMERGED"),
            (std::vector<ListedPullRequest>{{"feature/a", "1111", State::Merged},
                                      {"feature/b", "2222", State::Closed},
                                      {"feature/c", "3333", State::Open},
                                      {"feature/e", "", State::Merged}}));
}

// Only requests with both the branch and the commit asked for count. Among those Open wins over
// Merged and Merged over Closed, wherever they stand in the list.
TEST(PullRequestStateOf, OpenKeepsTheBranchThenMergedThenClosed) {
  struct Case {
    const char* name;
    std::vector<ListedPullRequest> requests;
    std::optional<State> want;
  };
  // The two rows with a merged and a closed request hold the same pair in opposite orders and both
  // want Merged, so taking the first or the last match would fail one of them. `b2` and
  // `feature/b` contain `b`, so a match on part of the name would fail too.
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"merged", {{"b", "1", State::Merged}}, State::Merged},
      {"closed", {{"b", "1", State::Closed}}, State::Closed},
      {"one still open", {{"b", "1", State::Merged}, {"b", "1", State::Open}}, State::Open},
      {"merged after one was closed", {{"b", "1", State::Closed}, {"b", "1", State::Merged}}, State::Merged},
      {"merged before one was closed", {{"b", "1", State::Merged}, {"b", "1", State::Closed}}, State::Merged},
      {"at another commit", {{"b", "0", State::Merged}}, std::nullopt},
      {"of another branch", {{"b2", "1", State::Merged}, {"feature/b", "1", State::Merged}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Branch `b` at commit `1` is asked for in every row, so only the list of requests varies.
    EXPECT_EQ(session::PullRequestStateOf(c.requests, "b", "1"), c.want);
  }
  // A branch whose commit is not known matches nothing.
  EXPECT_EQ(session::PullRequestStateOf({{"b", "", State::Merged}}, "b", ""), std::nullopt);
}

}  // namespace
