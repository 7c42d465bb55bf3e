// Remotes read from git's settings, and the branch names git takes for a new branch.
#include "git/remote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using namespace std::string_literals;

// Reads remotes from git's NUL-separated settings output, first as fixed text and then from a real
// repository, and checks which names are accepted for a new branch.
TEST(Remotes, ParsedFromTheSettings) {
  // The s suffix keeps the embedded NULs; as a plain C string the text would end at the first one.
  std::string output =
      "remote.origin.url\n/srv/shop.git\0"
      "remote.my.fork.url\ngit@host:me/shop.git\0"
      "remote.origin.url\nsecond\0"
      "remote..url\nnothing\0"
      "remote.x.pushurl\nno\0"s;
  // The name is all that lies between "remote." and ".url", so "my.fork" keeps its dot. The first
  // URL of a remote wins.
  EXPECT_EQ(git::ParseRemotes(output),
            (std::vector<git::Remote>{{"origin", "/srv/shop.git"}, {"my.fork", "git@host:me/shop.git"}}));
  EXPECT_TRUE(git::ParseRemotes("").empty());
}

class RemoteRepo : public testing_support::InProcessRepoTest {};

TEST_F(RemoteRepo, BranchNamesGitTakesAsWritten) {
  // These two checkouts give "@{-1}" a real branch to resolve to, and it must still be refused.
  repo.Git({"checkout", "-q", "-b", "previous"});
  repo.Git({"checkout", "-q", "main"});
  for (const char* name : {"topic", "feature/x", "v1.2"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(git::IsValidBranchName(repo.path(), name));
  }
  for (const char* name : {"", "-b", "--orphan", "@{-1}", "-", "HEAD", "a b", "a..b", "x.lock", "a~1"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(git::IsValidBranchName(repo.path(), name));
  }
}

TEST_F(RemoteRepo, RemotesInOrderAndNoneWhenThereAreNone) {
  auto none = git::ReadRemotes(repo.path());
  ASSERT_TRUE(none.ok()) << none.error().Message();
  EXPECT_TRUE(none->empty());
  repo.Git({"remote", "add", "upstream", "/srv/up.git"});
  repo.Git({"remote", "add", "origin", "/srv/origin.git"});
  auto two = git::ReadRemotes(repo.path());
  ASSERT_TRUE(two.ok());
  // The order is that of adding, not of the alphabet.
  EXPECT_EQ(*two, (std::vector<git::Remote>{{"upstream", "/srv/up.git"}, {"origin", "/srv/origin.git"}}));
}

}  // namespace
