// The version command prints the build's version line.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

using testing_support::TestEnv;

// The values this build was configured with: given to the build, read from the clone,
// or "dev" and "unknown" (see BuildVersion for where they come from).
TEST(Version, PrintsTheBuildValues) {
  TestEnv env;
  auto r = env.Tandrel({"version"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string start = std::string("tandrel ") + TANDREL_BUILD_VERSION + " (commit: " + TANDREL_BUILD_COMMIT +
                      ", built: " + TANDREL_BUILD_TIME_VALUE + ", gcc: ";
  EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.out;
  EXPECT_NE(r.out.find(", linux/amd64)\n"), std::string::npos) << r.out;
}

}  // namespace
