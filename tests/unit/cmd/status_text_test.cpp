// The state a session's row gains in the list: only the parts that apply, in their order.
#include "cmd/status_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a session's state text from a status and a fixed "now", so the ages don't depend on the
// real clock. The first table changes a few fields of a default status per row, then sets them
// together to fix the order of the parts. The second varies just the commit time. Parts that are
// zero, empty or false leave no text and no extra space.
constexpr std::int64_t kNow = 1'800'000'000;

struct Case {
  const char* name;
  // Changes a default status in place, so a row names just the fields it is about.
  std::function<void(session::SessionStatus&)> set;
  std::string want;
};

TEST(StatusText, PartsInOrder) {
  const std::vector<Case> cases = {
      {"clean, no commit", [](auto&) {}, ""},
      {"staged", [](auto& s) { s.Staged = 2; }, "+2"},
      {"modified", [](auto& s) { s.Modified = 1; }, "~1"},
      {"untracked", [](auto& s) { s.Untracked = 3; }, "?3"},
      {"conflicted", [](auto& s) { s.Conflicted = 1; }, "!1"},
      {"ahead only", [](auto& s) { s.Ahead = 4; }, "↑4"},
      {"behind only", [](auto& s) { s.Behind = 2; }, "↓2"},
      {"diverged", [](auto& s) { s.Ahead = 1, s.Behind = 7; }, "↑1 ↓7"},
      {"upstream ahead", [](auto& s) { s.UpstreamAhead = 2; }, "⇡2"},
      {"upstream behind", [](auto& s) { s.UpstreamBehind = 5; }, "⇣5"},
      // Gone wins over counts, which git cannot make then.
      {"upstream gone", [](auto& s) { s.UpstreamGone = true, s.UpstreamAhead = 3; }, "upstream gone"},
      {"rebase", [](auto& s) { s.Operation = "rebase"; }, "rebase"},
      {"cherry-pick", [](auto& s) { s.Operation = "cherry-pick"; }, "cherry-pick"},
      {"setup incomplete", [](auto& s) { s.SetupIncomplete = true; }, "setup incomplete"},
      {"missing", [](auto& s) { s.Missing = true; }, "missing"},
      {"everything",
       [](auto& s) {
         // Each count differs, so a part printed in the wrong place or from the wrong field
         // changes the text.
         s.Staged = 1, s.Modified = 2, s.Untracked = 3, s.Conflicted = 4, s.Ahead = 5, s.Behind = 6;
         s.UpstreamAhead = 7, s.UpstreamBehind = 8, s.Operation = "merge", s.SetupIncomplete = true;
         s.Missing = true, s.LastCommit = kNow - 90;
       },
       "+1 ~2 ?3 !4 ↑5 ↓6 ⇡7 ⇣8 merge setup incomplete missing 1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new status for each row keeps one row's fields from leaking into the next.
    session::SessionStatus s;
    c.set(s);
    EXPECT_EQ(cmd::StatusText(s, kNow), c.want);
  }
}

// The age in its largest whole unit, up to weeks.
TEST(StatusText, Age) {
  // Units round down and stop at weeks: 3599 seconds is 59m, and 400 days is 57w, since 57 * 7 =
  // 399.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0m"},
      {59, "0m"},
      {5 * 60, "5m"},
      {3599, "59m"},
      {3600, "1h"},
      {3 * 3600 + 59, "3h"},
      {86399, "23h"},
      {86400, "1d"},
      {6 * 86400, "6d"},
      {7 * 86400, "1w"},
      {6 * 7 * 86400, "6w"},
      {400 * 86400, "57w"},
      // A commit time after now (a clock set wrong).
      {-3600, "0m"},
  };
  for (const auto& [ago, want] : cases) {
    SCOPED_TRACE(ago);
    session::SessionStatus s;
    // With ago = 0 the commit time is still set and gives "0m", unlike the first table's clean
    // row, where no commit time means no age at all.
    s.LastCommit = kNow - ago;
    EXPECT_EQ(cmd::StatusText(s, kNow), want);
  }
}

}  // namespace
