// Approvals of a repository's setup and teardown lists: kept per repository in the
// approvals file, matched by the exact lists, forgotten on request.
#include "session/trust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session_commands.h"
#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using session::Trust;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using Lists = std::vector<std::string>;

// Points HOME at a temporary directory, so approvals are written there and not in the home of
// whoever runs the tests. GoogleTest builds a new fixture for each test, so each starts with no
// approvals.
class TrustTest : public ::testing::Test {
 protected:
  TrustTest() { vars_.Set("HOME", home_.path()); }
  // A failed read is recorded as a test failure before NotApproved is returned, so an error cannot
  // pass for the expected answer where a test wants NotApproved.
  Trust trustOf(const std::string& repo, const Lists& setup, const Lists& teardown) {
    errors::Result<Trust> trust = session::TrustOf(repo, setup, teardown);
    EXPECT_TRUE(trust.ok()) << trust.error().Message();
    return trust.ok() ? *trust : Trust::NotApproved;
  }
  std::string approvalsPath() const { return home_.path() + "/.tandrel/approved.yaml"; }

 private:
  // Declared before `vars_` and so destroyed after it: the directory outlasts the object that set
  // HOME to it.
  TempDir home_;
  ScopedEnv vars_;
};

TEST_F(TrustTest, ApprovesTheExactListsOfOneRepository) {
  // No approvals file exists yet, and that is an ordinary NotApproved, not an error.
  EXPECT_EQ(trustOf("/src/shop", {"npm ci"}, {}), Trust::NotApproved);
  ASSERT_TRUE(session::Approve("/src/shop", {"npm ci"}, {"docker compose down"}).ok());
  ASSERT_TRUE(session::Approve("/src/other", {"make"}, {}).ok());

  EXPECT_EQ(trustOf("/src/shop", {"npm ci"}, {"docker compose down"}), Trust::Approved);
  EXPECT_EQ(trustOf("/src/other", {"make"}, {}), Trust::Approved);
  // Changed means the repository has an approval, but for other lists; NotApproved means it has
  // none. `/src/third` below asks with the very lists approved for `/src/shop` and still gets
  // NotApproved.
  EXPECT_EQ(trustOf("/src/shop", {"npm ci"}, {}), Trust::Changed);
  // The same two commands in the same order, but the second has moved from teardown to setup,
  // which counts as a change.
  EXPECT_EQ(trustOf("/src/shop", {"npm ci", "docker compose down"}, {}), Trust::Changed);
  EXPECT_EQ(trustOf("/src/third", {"npm ci"}, {"docker compose down"}), Trust::NotApproved);

  // A new approval replaces the repository's old one.
  ASSERT_TRUE(session::Approve("/src/shop", {"npm install"}, {}).ok());
  EXPECT_EQ(trustOf("/src/shop", {"npm ci"}, {"docker compose down"}), Trust::Changed);
  EXPECT_EQ(trustOf("/src/shop", {"npm install"}, {}), Trust::Approved);

  // The result tells whether there was an approval to remove: true here, false when the same call
  // is repeated below. Afterwards the answer is NotApproved, not Changed, and the other repository
  // keeps its approval.
  errors::Result<bool> revoked = session::Revoke("/src/shop");
  ASSERT_TRUE(revoked.ok());
  EXPECT_TRUE(*revoked);
  EXPECT_EQ(trustOf("/src/shop", {"npm install"}, {}), Trust::NotApproved);
  EXPECT_EQ(trustOf("/src/other", {"make"}, {}), Trust::Approved);
  EXPECT_FALSE(*session::Revoke("/src/shop"));
}

// Lists that join to the same text are still different lists.
TEST_F(TrustTest, DigestTellsEveryPairOfListsApart) {
  // `a b` beside `a`, `b` catches joining with spaces, and `a\nb` joining with newlines. `a` with
  // `b` as teardown catches a lost border between the lists, and the empty strings catch a lost
  // count of entries.
  const std::vector<std::pair<Lists, Lists>> pairs = {
      {{"a b"}, {}},        {{"a", "b"}, {}},    {{"a"}, {"b"}},   {{}, {"a", "b"}},
      {{"a\nb"}, {}},       {{"1:a"}, {}},       {{""}, {}},       {{}, {}},
      {{"", ""}, {}},       {{"teardown 0"}, {}}, {{"a", ""}, {}}, {{"", "a"}, {}},
  };
  // Each list pair is also compared with itself, which checks that the same lists give the same
  // digest twice.
  for (size_t i = 0; i < pairs.size(); ++i) {
    for (size_t j = 0; j < pairs.size(); ++j) {
      SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
      std::string a = session::CommandListsDigest(pairs[i].first, pairs[i].second);
      std::string b = session::CommandListsDigest(pairs[j].first, pairs[j].second);
      ASSERT_EQ(a.size(), 64u);
      EXPECT_EQ(a == b, i == j);
    }
  }
}

// A file that is not an approvals file approves nothing and is not overwritten.
TEST_F(TrustTest, BadFileApprovesNothing) {
  // The first two are valid YAML of the wrong shape, a list where approvals should be and a list
  // at the top; the third does not parse.
  for (const char* text : {"approved: [1, 2]\n", "- just\n- a list\n", "approved: {\n"}) {
    SCOPED_TRACE(text);
    testing_support::WriteFile(approvalsPath(), text);
    EXPECT_FALSE(session::TrustOf("/src/shop", {"npm ci"}, {}).ok());
    EXPECT_FALSE(session::Approve("/src/shop", {"npm ci"}, {}).ok());
    // Read after the refused `Approve`, so the bytes show that it failed before writing anything.
    EXPECT_EQ(testing_support::ReadFile(approvalsPath()), text);
  }
}

}  // namespace
