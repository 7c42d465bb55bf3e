// The test support itself, where a fault of its own would end the test program or show
// up as some other test's failure.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

namespace {

// More input than a pipe holds, to a program that ends without reading any of it.
TEST(TestEnvRun, InputNobodyReadsLeavesTheTestRunning) {
  testing_support::TestEnv env;
  testing_support::RunResult r = env.Run({"true"}, "", std::string(1 << 20, 'x'));
  EXPECT_EQ(r.status, 0);
}

}  // namespace
