// The version command prints the build's version line.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

using testing_support::TestEnv;

TEST(Version, PrintsDefaultBuildValues) {
  TestEnv env;
  auto r = env.Tandrel({"version"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("tandrel dev (commit: unknown, built: unknown, gcc: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(", linux/amd64)\n"), std::string::npos) << r.out;
}

}  // namespace
