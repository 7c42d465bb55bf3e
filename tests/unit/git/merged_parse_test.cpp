// Reflog lines read from text: which refs moved after they were made.
#include <gtest/gtest.h>

#include "git/merged.h"

namespace {

using std::string_literals::operator""s;

TEST(ParseMovedRefs, OnlyRefsWhoseReflogNamesTwoCommits) {
  EXPECT_EQ(git::ParseMovedRefs("refs/heads/made@{0}\0aaaa\n"
                                // Entries that stay at one commit (a reset to where it was) are no move.
                                "refs/heads/reset@{0}\0bbbb\nrefs/heads/reset@{1}\0bbbb\n"
                                "refs/heads/worked@{0}\0cccc\nrefs/heads/worked@{1}\0dddd\n"
                                "no commit\n"s),
            (std::set<std::string>{"refs/heads/worked"}));
}

}  // namespace
