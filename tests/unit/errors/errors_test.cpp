// Error kinds survive wrapping; tips follow the kind, never the text.
#include "errors/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using errors::Error;

// Wrapping puts each new text in front, so the message reads from the outermost wrap inwards:
// "outer: inner: ", then the kind's text, then the detail. The kind is still found under two
// wraps, and the tip is looked up from it, so neither the prefixes nor the branch name change the
// answer.
TEST(Errors, KindWithDetailAndWrapping) {
  Error e = errors::WithKind(errors::ErrBranchExists, "feature/add-login");
  EXPECT_EQ(e.Message(), "branch already exists: feature/add-login");
  EXPECT_TRUE(errors::IsBranchExists(e));
  Error twice = errors::Wrap(errors::Wrap(e, "inner"), "outer");
  EXPECT_EQ(twice.Message(), "outer: inner: branch already exists: feature/add-login");
  EXPECT_TRUE(errors::IsBranchExists(twice));
  EXPECT_FALSE(errors::IsBranchNotFound(twice));
  EXPECT_EQ(errors::ErrorHint(twice), "Use 'git branch -D <branch>' to delete it first");
}

TEST(Errors, HintsByKind) {
  struct Case {
    const errors::Kind* kind;
    const char* tip;
  };
  const Case cases[] = {
      {&errors::ErrUncommittedChanges, "Use 'git stash' to temporarily save changes"},
      {&errors::ErrBranchExists, "Use 'git branch -D <branch>' to delete it first"},
      {&errors::ErrBranchNotFound, "Use 'git branch -a' to see available branches"},
      {&errors::ErrWorktreeExists, "Use a different description or remove the existing directory"},
      {&errors::ErrSessionNotFound, "Use 'tandrel list' to see available sessions"},
      {&errors::ErrAlreadyOnBranch, "Switch to main/master branch first, or use a different description"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    EXPECT_EQ(errors::ErrorHint(Error(*c.kind)), c.tip);
  }
}

TEST(Errors, SameTextIsNotTheKind) {
  // The text equals the message of ErrBranchExists letter for letter, but an Error built from a
  // string carries no kind and so gets no tip.
  EXPECT_EQ(errors::ErrorHint(Error("branch already exists")), "");
  EXPECT_EQ(errors::ErrorHint(Error("exit status 128")), "");
  // A null in place of an error also gives the empty tip.
  EXPECT_EQ(errors::ErrorHint(nullptr), "");
}

TEST(Errors, ResultCarriesValueOrError) {
  errors::Result<int> ok = 3;
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 3);
  errors::Result<int> bad = Error("nope");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "nope");
  // A default-made Status is success, which is what "return {}" in checkStep relies on.
  errors::Status fine;
  EXPECT_TRUE(fine.ok());
}

// A chain of steps where the step named `failAt` fails; `done` records the steps that ran.
errors::Result<int> step(std::vector<std::string>& done, const std::string& name, const std::string& failAt) {
  // Recorded before the failure check, so the failing step is listed too: failAt "second" leaves
  // {"first", "second"}.
  done.push_back(name);
  if (name == failAt) return errors::Wrap(Error(errors::ErrBranchExists), name);
  // The value is the number of steps run so far, so "second" gives 2 and "third" gives 3.
  return static_cast<int>(done.size());
}

errors::Status checkStep(std::vector<std::string>& done, const std::string& name, const std::string& failAt) {
  // The step's int is dropped here, while its error crosses from a Result<int> into a Status.
  TRY(step(done, name, failAt));
  return {};
}

errors::Result<std::string> chain(std::vector<std::string>& done, const std::string& failAt) {
  TRY(checkStep(done, "first", failAt));
  TRY_ASSIGN(int second, step(done, "second", failAt));
  std::string third = "unset";
  TRY_ASSIGN(int n, step(done, "third", failAt));
  third = std::to_string(n);
  // Assigns to a variable that already exists and is also read on the right: "3" becomes "3!".
  TRY_ASSIGN(third, errors::Result<std::string>(third + "!"));
  return std::to_string(second) + " " + third;
}

// TRY and TRY_ASSIGN stop at the first failed step and return its error whole (text and
// kind); when every step succeeds the values arrive where they were assigned.
TEST(Errors, TryReturnsTheFirstFailure) {
  struct Case {
    const char* failAt;
    std::vector<std::string> ran;
    const char* outcome;  // the value, or the error's text
  };
  const Case cases[] = {
      {"first", {"first"}, "first: branch already exists"},
      {"second", {"first", "second"}, "second: branch already exists"},
      {"third", {"first", "second", "third"}, "third: branch already exists"},
      {"none", {"first", "second", "third"}, "2 3!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    std::vector<std::string> done;
    errors::Result<std::string> r = chain(done, c.failAt);
    EXPECT_EQ(done, c.ran);
    if (r.ok()) {
      EXPECT_EQ(*r, c.outcome);
    } else {
      EXPECT_EQ(r.error().Message(), c.outcome);
      EXPECT_TRUE(errors::IsBranchExists(r.error()));
    }
    // Ties the outcome to the row: only "none", which matches no step, may succeed.
    EXPECT_EQ(r.ok(), std::string(c.failAt) == "none");
  }
}

}  // namespace
