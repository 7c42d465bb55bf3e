// The pr command against real git: checks in order, a real push to a local bare "origin",
// and stand-ins for gh, which and the browser opener on a PATH that holds nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"

namespace {

using testing_support::ReadFile;
using testing_support::Repo;
using testing_support::TestEnv;
using testing_support::WriteFile;

// gh writes its arguments and folder to $GH_ARGS, prints $GH_OUTPUT and exits with $GH_STATUS.
constexpr const char* kGh = R"(#!/bin/sh
{ pwd; for a in "$@"; do printf '%s\n' "$a"; done; } > "$GH_ARGS"
printf 'gh: some diagnostics\n' >&2
printf '%s' "$GH_OUTPUT"
exit "${GH_STATUS:-0}"
)";
// which knows only the programs that lie next to it.
constexpr const char* kWhich = "#!/bin/sh\ntest -x \"${0%/*}/$1\"\n";
constexpr const char* kOpener = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OPENED\"\n";

// A repository "proj" with a bare "origin", a session fix-login-page in the store
// holding one commit, and a PATH of stand-ins plus git.
struct PrFixture {
  TestEnv env;
  Repo repo{env};
  testing_support::TempDir side;
  std::string bin = side / "bin";
  std::string origin = side / "origin.git";
  std::string session;

  PrFixture() {
    env.Git(side.path(), {"init", "-q", "--bare", origin});
    repo.Git({"remote", "add", "origin", origin});
    session = env.home() + "/.tandrel/worktrees/proj/fix-login-page";
    repo.Git({"worktree", "add", "-q", "-b", "feature/fix-login-page", session});
    repo.Write("login.txt", "fixed\n", session);
    repo.Commit("Fix login page", session);

    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(env.Git(side.path(), {"--exec-path"}) + "/git", bin + "/git");
    WriteFile(bin + "/gh", kGh, 0755);
    WriteFile(bin + "/which", kWhich, 0755);
    WriteFile(bin + "/xdg-open", kOpener, 0755);
    env.Set("PATH", bin);
    env.Set("GH_ARGS", side / "gh-args");
    env.Set("OPENED", side / "opened");
    env.Set("GH_OUTPUT", "Creating pull request for feature/fix-login-page into main in o/r\n\n"
                         "https://github.com/o/r/pull/7\n");
  }
  std::string GhArgs() const { return ReadFile(side / "gh-args"); }
  std::string Opened() const { return ReadFile(side / "opened"); }
  bool GhRan() const { return std::filesystem::exists(side / "gh-args"); }
  // The branches origin has received.
  std::string OriginBranches() const {
    return env.Git(origin, {"for-each-ref", "--format=%(refname:short) %(objectname)", "refs/heads"});
  }
};

TEST(Pr, PushesCreatesThePullRequestAndOpensIt) {
  PrFixture f;

  auto r = f.env.Tandrel({"pr"}, f.session);

  EXPECT_EQ(r.out,
            "🚀 Creating pull request for session: fix-login-page\n"
            "  Branch: feature/fix-login-page\n"
            "📤 Pushing branch to remote...\n"
            "branch 'feature/fix-login-page' set up to track 'origin/feature/fix-login-page'.\n"
            "📝 Creating pull request...\n"
            "✓ Pull request created successfully!\n"
            "  URL: https://github.com/o/r/pull/7\n"
            "🌐 Opening PR in browser...\n");
  EXPECT_EQ(r.status, 0);
  // git's own push report reaches the terminal; gh's diagnostics do not.
  EXPECT_NE(r.err.find("[new branch]      feature/fix-login-page -> feature/fix-login-page"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("gh: some diagnostics"), std::string::npos);
  EXPECT_EQ(f.OriginBranches(), "feature/fix-login-page " + f.repo.Git({"rev-parse", "HEAD"}, f.session));
  EXPECT_EQ(f.GhArgs(), f.session +
                            "\npr\ncreate\n--title\nFix Login Page\n--body\n"
                            "Created from tandrel session: fix-login-page\n--web\n");
  EXPECT_EQ(f.Opened(), "https://github.com/o/r/pull/7\n");
}

TEST(Pr, WhatGhPrintsAndWhatIsOpened) {
  struct Case {
    const char* name;
    std::string ghOutput;
    std::string ghStatus;
    bool openers;
    std::string tail;    // stdout after "📝 Creating pull request...\n"
    std::string opened;  // what the opener received; empty when it never ran
  };
  const std::string created = "✓ Pull request created successfully!\n";
  const Case cases[] = {
      {"address among notes", "note\n  https://github.com/o/r/pull/8  \nmore\n", "0", true,
       created + "  URL: https://github.com/o/r/pull/8\n🌐 Opening PR in browser...\n",
       "https://github.com/o/r/pull/8\n"},
      {"other host: the whole output", "https://ghe.example.com/o/r/pull/3\n", "0", true,
       created + "  URL: https://ghe.example.com/o/r/pull/3\n\n🌐 Opening PR in browser...\n",
       "https://ghe.example.com/o/r/pull/3\n"},
      {"no address at all", "Opening github.com/o/r/compare in your browser.\n", "0", true,
       created + "  URL: Opening github.com/o/r/compare in your browser.\n\n🌐 Opening PR in browser...\n"
                 "✗ Failed to open browser: not a web address\n  You can manually open the URL above\n",
       ""},
      {"no opener", "https://github.com/o/r/pull/9\n", "0", false,
       created + "  URL: https://github.com/o/r/pull/9\n🌐 Opening PR in browser...\n"
                 "✗ Failed to open browser: unable to detect platform to open browser\n"
                 "  You can manually open the URL above\n",
       ""},
      {"gh fails", "https://github.com/o/r/pull/10\n", "1", true, "✗ Failed to create PR: exit status 1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrFixture f;
    f.env.Set("GH_OUTPUT", c.ghOutput);
    f.env.Set("GH_STATUS", c.ghStatus);
    if (!c.openers) std::filesystem::remove(f.bin + "/xdg-open");

    auto r = f.env.Tandrel({"pr"}, f.session);

    EXPECT_EQ(r.out,
              "🚀 Creating pull request for session: fix-login-page\n"
              "  Branch: feature/fix-login-page\n"
              "📤 Pushing branch to remote...\n"
              "branch 'feature/fix-login-page' set up to track 'origin/feature/fix-login-page'.\n"
              "📝 Creating pull request...\n" +
                  c.tail);
    EXPECT_EQ(std::filesystem::exists(f.side / "opened"), !c.opened.empty());
    if (!c.opened.empty()) {
      EXPECT_EQ(f.Opened(), c.opened);
    }
  }
}

TEST(Pr, ChecksStopBeforeAnythingIsPushed) {
  PrFixture f;
  std::string plain = f.side / "plain-worktree";
  f.repo.Git({"worktree", "add", "-q", "-b", "not-a-session", plain});
  std::string empty = f.env.home() + "/.tandrel/worktrees/proj/empty";
  f.repo.Git({"worktree", "add", "-q", "-b", "feature/empty", empty});
  std::filesystem::create_directories(f.session + "/sub");
  f.repo.Git({"checkout", "-q", "-b", "master"});

  struct Case {
    std::string dir, out;
  };
  const Case cases[] = {
      {f.env.home(), "✗ Not in a git repository\n"},
      {f.repo.path(),
       "✗ Cannot create PR from main/master branch\n  Switch to a feature branch first using 'tandrel list'\n"},
      {f.session + "/sub", "✗ Not in a tandrel session directory\n  Use 'tandrel list' to enter a session first\n"},
      {plain, "✗ Not in a tandrel session directory\n  Use 'tandrel list' to enter a session first\n"},
      {empty,
       "🚀 Creating pull request for session: empty\n  Branch: feature/empty\n"
       "✗ No commits found on this branch\n  Make some commits before creating a PR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    auto r = f.env.Tandrel({"pr"}, c.dir);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(f.OriginBranches(), "");
  EXPECT_FALSE(f.GhRan());
}

TEST(Pr, MainWorktreeOnAFeatureBranchIsTheMainSession) {
  PrFixture f;
  f.repo.Git({"checkout", "-q", "-b", "feature/in-main"});
  f.repo.Write("m.txt", "m\n");
  f.repo.Commit("work in main");

  auto r = f.env.Tandrel({"pr"}, f.repo.path());

  EXPECT_EQ(r.out.rfind("🚀 Creating pull request for session: main\n  Branch: feature/in-main\n", 0), 0u) << r.out;
  EXPECT_EQ(f.GhArgs(), f.repo.path() +
                            "\npr\ncreate\n--title\nMain\n--body\nCreated from tandrel session: main\n--web\n");
}

TEST(Pr, WithoutGhNothingElseIsTried) {
  PrFixture f;
  std::filesystem::remove(f.bin + "/gh");
  const std::string out =
      "✗ GitHub CLI (gh) is not installed or not in PATH\n  Install GitHub CLI: https://cli.github.com\n";
  for (const std::string& dir : {f.env.home(), f.repo.path(), f.session}) {
    SCOPED_TRACE(dir);
    auto r = f.env.Tandrel({"pr"}, dir);
    EXPECT_EQ(r.out, out);
  }
  EXPECT_EQ(f.OriginBranches(), "");
}

TEST(Pr, FailedPushStopsBeforeGh) {
  PrFixture f;
  f.repo.Git({"remote", "remove", "origin"});

  auto r = f.env.Tandrel({"pr"}, f.session);

  EXPECT_EQ(r.out,
            "🚀 Creating pull request for session: fix-login-page\n"
            "  Branch: feature/fix-login-page\n"
            "📤 Pushing branch to remote...\n"
            "✗ Failed to push branch: exit status 128\n");
  EXPECT_NE(r.err.find("'origin' does not appear to be a git repository"), std::string::npos) << r.err;
  EXPECT_FALSE(f.GhRan());
}

TEST(Pr, NoBranchNamedMain) {
  PrFixture f;
  f.repo.Git({"branch", "-m", "main", "trunk"});

  auto r = f.env.Tandrel({"pr"}, f.session);

  EXPECT_EQ(r.out,
            "🚀 Creating pull request for session: fix-login-page\n"
            "  Branch: feature/fix-login-page\n"
            "✗ Failed to check branch commits: exit status 128\n");
  EXPECT_EQ(f.OriginBranches(), "");
}

}  // namespace
