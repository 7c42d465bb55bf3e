// Error kinds survive wrapping; tips follow the kind, never the text.
#include "errors/errors.h"

#include <gtest/gtest.h>

namespace {

using errors::Error;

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
  EXPECT_EQ(errors::ErrorHint(Error("branch already exists")), "");
  EXPECT_EQ(errors::ErrorHint(Error("exit status 128")), "");
  EXPECT_EQ(errors::ErrorHint(nullptr), "");
}

TEST(Errors, ResultCarriesValueOrError) {
  errors::Result<int> ok = 3;
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 3);
  errors::Result<int> bad = Error("nope");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "nope");
  errors::Status fine;
  EXPECT_TRUE(fine.ok());
}

}  // namespace
