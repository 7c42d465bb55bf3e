// Pull requests' and remotes' addresses: what is taken for a pull request, which remote
// names a repository, and a fork's address beside a remote's.
#include "session/pull_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using session::PullRequestAddress;

TEST(PullRequestAddress, ReadStrictly) {
  // An empty `address` means the text must be refused. Otherwise all four parts, host, owner,
  // repository and number, must match.
  struct Case {
    std::string text;
    std::optional<PullRequestAddress> address;
  };
  // The four spellings that share this value show that a trailing slash, `/files` or `/commits` is
  // accepted and leaves no trace in the result.
  const PullRequestAddress seven{"github.com", "o", "shop", 7};
  // Many refused rows are one step away from an accepted one, so each pins a single limit. Nine
  // digits pass and ten do not; `/files` passes and `/files/x` does not; `.github` is a good
  // repository name, but `..` is not, nor is a host that begins with a dot.
  const std::vector<Case> cases = {
      {"https://github.com/o/shop/pull/7", seven},
      {"https://github.com/o/shop/pull/7/", seven},
      {"https://github.com/o/shop/pull/7/files", seven},
      {"https://github.com/o/shop/pull/7/commits", seven},
      {"https://ghe.example.com/my-org/.github/pull/123456789",
       PullRequestAddress{"ghe.example.com", "my-org", ".github", 123456789}},
      {"http://github.com/o/shop/pull/7", std::nullopt},
      {"https://github.com/o/shop/pull/07", std::nullopt},
      {"https://github.com/o/shop/pull/0", std::nullopt},
      {"https://github.com/o/shop/pull/1234567890", std::nullopt},
      {"https://github.com/o/shop/pull/7x", std::nullopt},
      {"https://github.com/o/shop/pull/", std::nullopt},
      {"https://github.com/o/shop/issues/7", std::nullopt},
      {"https://github.com/o/shop/pull/7/files/x", std::nullopt},
      {"https://github.com/o/shop/pull/7#discussion", std::nullopt},
      {"https://github.com/o/shop/pull/7?w=1", std::nullopt},
      {"https://github.com:443/o/shop/pull/7", std::nullopt},
      {"https://user@github.com/o/shop/pull/7", std::nullopt},
      {"https://github.com/o/../pull/7", std::nullopt},
      {"https://github.com/-o/shop/pull/7", std::nullopt},
      {"https://github.com/o/sh%20op/pull/7", std::nullopt},
      {"https://.github.com/o/shop/pull/7", std::nullopt},
      {"https://github..com/o/shop/pull/7", std::nullopt},
      {"https://github.com//shop/pull/7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing whole optionals needs no dereference, so a text wrongly refused fails its own row
    // and the loop goes on to the next.
    EXPECT_EQ(session::ParsePullRequestAddress(c.text), c.address);
  }
}

TEST(PullRequestAddress, NumbersAfterPr) {
  EXPECT_EQ(session::ParsePullRequestNumber("pr:7"), 7);
  EXPECT_EQ(session::ParsePullRequestNumber("pr:123"), 123);
  // The prefix must be there in lower case, and everything after it must be the number: `pr:7 `
  // fails for its trailing space alone, `pr:07` for its leading zero.
  for (const char* text : {"pr:", "pr:0", "pr:07", "pr:-7", "pr:7 ", "pr:x", "PR:7", "7"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(session::ParsePullRequestNumber(text), std::nullopt);
  }
}

// The question is the same for each row, asked in lower case, so `O/Shop` and `GitHub.com` match
// only if case is ignored. A user, a token, port 22, `.git` and a trailing slash make no
// difference either.
TEST(PullRequestAddress, RemotesThatNameTheRepository) {
  struct Case {
    std::string url;
    bool names;
  };
  // The false rows each break one part: `shop-fork` begins with the right name, `other` is another
  // owner, `gitlab.com` another host. `/srv/git/o/shop.git` ends in the right owner and name but
  // has no host to compare.
  const std::vector<Case> cases = {
      {"https://github.com/o/shop.git", true},
      {"https://github.com/o/shop", true},
      {"https://github.com/O/Shop.git/", true},
      {"https://token@GitHub.com/o/shop.git", true},
      {"git@github.com:o/shop.git", true},
      {"ssh://git@github.com:22/o/shop.git", true},
      {"git://github.com/o/shop", true},
      {"https://github.com/o/shop-fork.git", false},
      {"https://github.com/other/shop.git", false},
      {"https://gitlab.com/o/shop.git", false},
      {"/srv/git/o/shop.git", false},
      {"../shop.git", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(session::RemoteNamesRepository(c.url, "github.com", "o", "shop"), c.names);
  }
}

TEST(PullRequestAddress, ForkAddressInTheRemotesForm) {
  EXPECT_EQ(session::RepositoryAddressLike("git@github.com:o/shop.git", "github.com", "alice", "shop"),
            "git@github.com:alice/shop.git");
  EXPECT_EQ(session::RepositoryAddressLike("ssh://me@github.com/o/shop.git", "github.com", "alice", "shop"),
            "me@github.com:alice/shop.git");
  // These all end in the same plain https address. The token in the second is not carried over to
  // the fork's address, and a local path, which has no host, takes the host passed in.
  for (const char* like : {"https://github.com/o/shop.git", "https://token@github.com/o/shop.git", "/srv/shop.git"}) {
    SCOPED_TRACE(like);
    EXPECT_EQ(session::RepositoryAddressLike(like, "github.com", "alice", "shop"), "https://github.com/alice/shop.git");
  }
}

}  // namespace
