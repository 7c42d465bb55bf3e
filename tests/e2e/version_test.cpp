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

// `--version` on the root prints the same line; info names the same version. The flag
// belongs to the root alone and takes no words.
TEST(Version, FlagAndInfoNameTheBuildsVersion) {
  TestEnv env;
  auto line = env.Tandrel({"version"}, env.home());
  auto flag = env.Tandrel({"--version"}, env.home());
  EXPECT_EQ(flag.status, 0);
  EXPECT_EQ(flag.err, "");
  EXPECT_EQ(flag.out, line.out);

  auto info = env.Tandrel({"info"}, env.home());
  EXPECT_NE(info.out.find(std::string("Version:\n  tandrel: ") + TANDREL_BUILD_VERSION + "\n"), std::string::npos)
      << info.out;

  auto onCommand = env.Tandrel({"list", "--version"}, env.home());
  EXPECT_EQ(onCommand.status, 1);
  EXPECT_EQ(onCommand.err.rfind("Error: unknown flag: --version\n", 0), 0u) << onCommand.err;
  auto withWord = env.Tandrel({"--version", "extra"}, env.home());
  EXPECT_EQ(withWord.status, 1);
  EXPECT_EQ(withWord.out, "");
}

}  // namespace
