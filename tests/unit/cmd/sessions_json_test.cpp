// The document of `list --json`: its shape (the fields, their order, null for what is not
// there), its escaping, and its times.
#include "cmd/sessions_json.h"

#include <gtest/gtest.h>

namespace {

// Compares the whole JSON document with literal text, so a change to field order, indentation or
// the final line break fails here. One session has nearly every field set and the other is left
// mostly at its defaults, which shows both sides of each nullable field. The time formatter behind
// "last_commit" is then checked on its own at calendar edges.
TEST(SessionsJson, Shape) {
  session::SessionStatus full;
  full.Name = "fix \"login\"\x1b";
  full.Branch = "feature/fix-login";
  // The byte \xff is not valid UTF-8 and comes out as the replacement character, which keeps the
  // document valid.
  full.Path = "/home/u/.tandrel/worktrees/proj/fix \xff";
  full.Head = "0123456789abcdef0123456789abcdef01234567";
  full.Upstream = "origin/feature/fix-login";
  // The eight counters get different values, so two swapped fields would show up in the output.
  full.Ahead = 1, full.Behind = 2, full.UpstreamAhead = 3, full.UpstreamBehind = 4;
  full.Staged = 5, full.Modified = 6, full.Untracked = 7, full.Conflicted = 8;
  full.Operation = "cherry-pick";
  full.LastCommit = 1767598500;
  full.SetupIncomplete = true;
  // Unset texts and an unset commit time are written as null, but unset counters stay 0.
  session::SessionStatus detached;
  detached.Name = "main";
  detached.Path = "/src/proj";
  detached.Main = true;
  detached.Missing = true;
  detached.UpstreamGone = true;
  EXPECT_EQ(cmd::SessionsJson({full, detached}), R"({
  "version": 1,
  "sessions": [
    {
      "name": "fix \"login\"\u001b",
      "branch": "feature/fix-login",
      "path": "/home/u/.tandrel/worktrees/proj/fix �",
      "main": false,
      "head": "0123456789abcdef0123456789abcdef01234567",
      "upstream": "origin/feature/fix-login",
      "ahead": 1,
      "behind": 2,
      "upstream_ahead": 3,
      "upstream_behind": 4,
      "upstream_gone": false,
      "staged": 5,
      "modified": 6,
      "untracked": 7,
      "conflicted": 8,
      "operation": "cherry-pick",
      "missing": false,
      "last_commit": "2026-01-05T07:35:00Z",
      "setup_incomplete": true
    },
    {
      "name": "main",
      "branch": null,
      "path": "/src/proj",
      "main": true,
      "head": null,
      "upstream": null,
      "ahead": 0,
      "behind": 0,
      "upstream_ahead": 0,
      "upstream_behind": 0,
      "upstream_gone": true,
      "staged": 0,
      "modified": 0,
      "untracked": 0,
      "conflicted": 0,
      "operation": null,
      "missing": true,
      "last_commit": null,
      "setup_incomplete": false
    }
  ]
}
)");
  EXPECT_EQ(cmd::SessionsJson({}), "{\n  \"version\": 1,\n  \"sessions\": []\n}\n");
}

TEST(IsoTimeUtc, Dates) {
  // 2000 is a leap year and gets its February 29. At -1 the day must round down: plain integer
  // division gives day 0, not December 31.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {951782399, "2000-02-28T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {4102444800, "2100-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, want] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(cmd::IsoTimeUtc(seconds), want);
  }
}

}  // namespace
