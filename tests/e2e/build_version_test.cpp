// The version values the build reads from git, and the Debian version made of them,
// through the build's own script (cmake/GitVersion.cmake run with cmake -P).
#include <gtest/gtest.h>

#include <sstream>

#include "support/harness.h"

namespace {

using testing_support::Repo;
using testing_support::TempDir;
using testing_support::TestEnv;

struct Values {
  std::string version, commit, buildTime, debian;
  bool operator==(const Values& o) const {
    return version == o.version && commit == o.commit && buildTime == o.buildTime && debian == o.debian;
  }
};

void PrintTo(const Values& v, std::ostream* os) {
  *os << "{" << v.version << ", " << v.commit << ", " << v.buildTime << ", " << v.debian << "}";
}

Values valuesFor(const TestEnv& env, const std::string& dir, const std::string& givenVersion = "") {
  std::vector<std::string> argv = {TANDREL_CMAKE_COMMAND, "-DSOURCE_DIR=" + dir};
  if (!givenVersion.empty()) argv.push_back("-DVERSION=" + givenVersion);
  argv.insert(argv.end(), {"-P", std::string(TANDREL_SOURCE_DIR) + "/cmake/GitVersion.cmake"});
  auto r = env.Run(argv, env.home());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Values v;
  std::istringstream lines(r.out);
  std::getline(lines, v.version);
  std::getline(lines, v.commit);
  std::getline(lines, v.buildTime);
  std::getline(lines, v.debian);
  return v;
}

// Commits made at a fixed time, east of UTC, so the build time shows the conversion.
struct DatedEnv : TestEnv {
  DatedEnv() {
    Set("GIT_COMMITTER_DATE", "2024-05-01T12:20:30+02:00");
    Set("GIT_AUTHOR_DATE", "2024-05-01T12:20:30+02:00");
  }
};

TEST(BuildVersion, WithoutAClone) {
  DatedEnv env;
  TempDir plain;
  EXPECT_EQ(valuesFor(env, plain.path()), (Values{"dev", "unknown", "unknown", "0~dev"}));

  // A source tree unpacked inside someone else's repository is not that repository.
  Repo outer(env);
  outer.Write("tandrel-src/CMakeLists.txt", "");
  EXPECT_EQ(valuesFor(env, outer.path() + "/tandrel-src"), (Values{"dev", "unknown", "unknown", "0~dev"}));

  // A clone without a commit has nothing to name.
  TempDir empty;
  env.Git(empty.path(), {"init", "-q"});
  EXPECT_EQ(valuesFor(env, empty.path()), (Values{"dev", "unknown", "unknown", "0~dev"}));
}

TEST(BuildVersion, FromTheClone) {
  DatedEnv env;
  Repo repo(env);
  std::string first = repo.Git({"rev-parse", "--short", "HEAD"});
  EXPECT_EQ(valuesFor(env, repo.path()), (Values{first, first, "2024-05-01T10:20:30Z", "0~20240501.g" + first}));

  // Changes to tracked files; files git does not track leave the tree clean.
  repo.Write("untracked.txt", "x\n");
  EXPECT_EQ(valuesFor(env, repo.path()).version, first);
  repo.Write("README.md", "changed\n");
  EXPECT_EQ(valuesFor(env, repo.path()),
            (Values{first + "-dirty", first, "2024-05-01T10:20:30Z", "0~20240501.g" + first + "+dirty"}));
  repo.Git({"checkout", "-q", "--", "README.md"});

  repo.Git({"tag", "v1.2.0"});
  EXPECT_EQ(valuesFor(env, repo.path()), (Values{"1.2.0", first, "2024-05-01T10:20:30Z", "1.2.0"}));
  repo.Write("README.md", "changed\n");
  EXPECT_EQ(valuesFor(env, repo.path()).debian, "1.2.0+dirty");

  repo.Commit("second");
  std::string second = repo.Git({"rev-parse", "--short", "HEAD"});
  EXPECT_EQ(valuesFor(env, repo.path()),
            (Values{"1.2.0-1-g" + second, second, "2024-05-01T10:20:30Z", "1.2.0+1.g" + second}));

  // A version given to the build stays; the commit and time still come from git.
  EXPECT_EQ(valuesFor(env, repo.path(), "1.3.0-rc1"),
            (Values{"1.3.0-rc1", second, "2024-05-01T10:20:30Z", "1.3.0~rc1"}));

  // A subfolder of the clone is not the top of it.
  repo.Write("sub/file", "x\n");
  EXPECT_EQ(valuesFor(env, repo.path() + "/sub").version, "dev");
}

}  // namespace
