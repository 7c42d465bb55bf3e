// Reading the session list's git answers: the status run's entries and header, and the
// refs with their upstreams and dates.
#include "git/status.h"

#include <gtest/gtest.h>

#include "git/branch.h"

namespace {

using namespace std::string_literals;

TEST(ParseWorktreeStatus, HeaderAndEntries) {
  const std::string output =
      "# branch.oid 1111111111111111111111111111111111111111\0"
      "# branch.head feature\0"
      "# branch.upstream origin/feature\0"
      "# branch.ab +2 -3\0"
      "1 M. N... 100644 100644 100644 aaaa bbbb staged.txt\0"
      "1 .M N... 100644 100644 100644 aaaa aaaa edited.txt\0"
      "1 MM N... 100644 100644 100644 aaaa bbbb both.txt\0"
      // A rename names its old path in a field of its own, which could read as an entry.
      "2 R. N... 100644 100644 100644 aaaa aaaa R100 new.txt\0? old name\0"
      "u UU N... 100644 100644 100644 100644 aaaa bbbb cccc conflict.txt\0"
      "? new.txt\0"
      "? folder/\0"s;
  git::WorktreeStatus want;
  want.Commit = "1111111111111111111111111111111111111111";
  want.Upstream = "origin/feature";
  want.UpstreamAhead = 2;
  want.UpstreamBehind = 3;
  want.Staged = 3;
  want.Modified = 2;
  want.Untracked = 2;
  want.Conflicted = 1;
  EXPECT_EQ(git::ParseWorktreeStatus(output), want);
}

// No commit yet, no upstream, or one that is gone (git then writes no counts).
TEST(ParseWorktreeStatus, WithoutCounts) {
  git::WorktreeStatus initial = git::ParseWorktreeStatus("# branch.oid (initial)\0# branch.head main\0"s);
  EXPECT_EQ(initial, git::WorktreeStatus{});
  git::WorktreeStatus gone =
      git::ParseWorktreeStatus("# branch.oid abc\0# branch.head f\0# branch.upstream origin/f\0"s);
  EXPECT_EQ(gone.Upstream, "origin/f");
  EXPECT_FALSE(gone.UpstreamAhead.has_value());
}

TEST(ParseBranchRefs, Fields) {
  const std::string output =
      "refs/heads/feature\0\0refs/remotes/origin/feature\0origin/feature\0001700000000\n"
      "refs/heads/local\0\0\0\0001700000100\n"
      "refs/remotes/origin/HEAD\0refs/remotes/origin/main\0\0\0001700000200\n"
      // A symbolic ref whose target is gone has no date.
      "refs/remotes/up/HEAD\0refs/remotes/up/gone\0\0\0\n"
      "garbage line\n"s;
  std::map<std::string, git::BranchRef> want = {
      {"refs/heads/feature", {"", "refs/remotes/origin/feature", "origin/feature", 1700000000}},
      {"refs/heads/local", {"", "", "", 1700000100}},
      {"refs/remotes/origin/HEAD", {"refs/remotes/origin/main", "", "", 1700000200}},
      {"refs/remotes/up/HEAD", {"refs/remotes/up/gone", "", "", std::nullopt}},
  };
  EXPECT_EQ(git::ParseBranchRefs(output), want);
}

}  // namespace
