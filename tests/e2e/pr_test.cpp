// The pr command against real git: checks in order, a real push to a local bare "origin",
// and stand-ins for gh, which and the browser opener on a PATH that holds nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// gh as pr uses it. Each run adds its folder, its arguments and a line "--" to $GH_ARGS.
// "pr create" prints $GH_OUTPUT on standard output and $GH_ERROR on standard error and
// exits with $GH_STATUS; with --web it makes nothing, prints no address and only says on
// standard error that it opens the browser, as gh does. "pr view" does the same with
// $GH_VIEW_OUTPUT, $GH_VIEW_ERROR and $GH_VIEW_STATUS.
constexpr const char* kGh = R"(#!/bin/sh
{ pwd; for a in "$@"; do printf '%s\n' "$a"; done; echo --; } >> "$GH_ARGS"
case "$1 $2" in
"pr create")
  for a in "$@"; do
    if [ "$a" = --web ]; then
      printf 'Opening https://github.com/o/r/compare/main...feature in your browser.\n' >&2
      exit 0
    fi
  done
  printf '%s' "$GH_ERROR" >&2
  printf '%s' "$GH_OUTPUT"
  exit "${GH_STATUS:-0}" ;;
"pr view")
  printf '%s' "$GH_VIEW_ERROR" >&2
  printf '%s' "$GH_VIEW_OUTPUT"
  exit "${GH_VIEW_STATUS:-0}" ;;
esac
printf 'unknown command "%s" for "gh"\n' "$*" >&2
exit 1
)";
// which knows only the programs that lie next to it.
constexpr const char* kWhich = "#!/bin/sh\ntest -x \"${0%/*}/$1\"\n";
// An opener writes its own name and its arguments to $OPENED, and exits with $OPENER_STATUS.
constexpr const char* kOpener =
    "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\" > \"$OPENED\"\nexit \"${OPENER_STATUS:-0}\"\n";

// A repository "proj" with a bare "origin", a session fix-login-page in the store
// holding one commit, and a PATH of stand-ins plus git.
struct PrFixture : testing_support::RepoSetup {
  testing_support::TempDir side;
  std::string bin = side / "bin";
  std::string origin = side / "origin.git";
  std::string session;

  // Builds the state in which pr succeeds: a remote to push to, one commit beyond main, gh and an
  // opener within reach. A test then spoils one part of that, so changes here shift the starting
  // point of all of them.
  PrFixture() {
    env.Git(side.path(), {"init", "-q", "--bare", origin});
    repo.Git({"remote", "add", "origin", origin});
    session = NewSession("fix-login-page");
    repo.Write("login.txt", "fixed\n", session);
    repo.Commit("Fix login page", session);

    std::filesystem::create_directories(bin);
    // The link leads to the git that lies in git's own exec folder, so it is found without
    // searching the PATH that is about to be replaced.
    std::filesystem::create_symlink(env.Git(side.path(), {"--exec-path"}) + "/git", bin + "/git");
    WriteFile(bin + "/gh", kGh, 0755);
    WriteFile(bin + "/which", kWhich, 0755);
    WriteFile(bin + "/xdg-open", kOpener, 0755);
    env.Set("PATH", bin);
    env.Set("GH_ARGS", side / "gh-args");
    env.Set("OPENED", side / "opened");
    env.Set("GH_OUTPUT", "https://github.com/o/r/pull/7\n");
    // gh's notes on a success are not shown.
    env.Set("GH_ERROR", "Warning: 1 uncommitted change\n");
  }
  std::string GhArgs() const { return ReadFile(side / "gh-args"); }
  // An opener overwrites this file, with its own name on the first line and one argument on each
  // line after it. That shows which opener was picked as well as what it was given.
  std::string Opened() const { return ReadFile(side / "opened"); }
  bool GhRan() const { return std::filesystem::exists(side / "gh-args"); }
  // The branches origin has received.
  std::string OriginBranches() const {
    // Asks the bare repository itself, not the remote-tracking branches of the clone, so it shows
    // what really arrived. One line per branch, name and commit, and an empty string when nothing
    // was pushed.
    return env.Git(origin, {"for-each-ref", "--format=%(refname:short) %(objectname)", "refs/heads"});
  }
};

// Standard output up to the moment gh is called; tests append what comes after. The fourth line is
// git's own: it reports the new upstream on standard output, while its push report goes to
// standard error.
const std::string kPushed =
    "🚀 Creating pull request for session: fix-login-page\n"
    "  Branch: feature/fix-login-page\n"
    "📤 Pushing branch to remote...\n"
    "branch 'feature/fix-login-page' set up to track 'origin/feature/fix-login-page'.\n"
    "📝 Creating pull request...\n";
// What gh records after its working folder, hence the newline in front: session + kCreateArgs is
// one complete record. The title comes from the session's name, with hyphens turned into spaces
// and words capitalised: fix-login-page becomes Fix Login Page.
const std::string kCreateArgs =
    "\npr\ncreate\n--title\nFix Login Page\n--body\nCreated from tandrel session: fix-login-page\n"
    "--head=feature/fix-login-page\n--\n";

TEST(Pr, PushesCreatesThePullRequestAndOpensIt) {
  PrFixture f;

  auto r = f.env.Tandrel({"pr"}, f.session);

  EXPECT_EQ(r.out, kPushed +
                       "✓ Pull request created successfully!\n"
                       "  URL: https://github.com/o/r/pull/7\n"
                       "🌐 Opening PR in browser...\n");
  EXPECT_EQ(r.status, 0);
  // git's own push report reaches the terminal; gh's notes do not.
  EXPECT_NE(r.err.find("[new branch]      feature/fix-login-page -> feature/fix-login-page"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Warning: 1 uncommitted change"), std::string::npos);
  // Comparing the whole listing proves two things: the branch arrived at the session's own commit,
  // and no other branch was pushed along with it.
  EXPECT_EQ(f.OriginBranches(), "feature/fix-login-page " + f.repo.Git({"rev-parse", "HEAD"}, f.session));
  // Not --web, which makes no pull request and prints no address.
  EXPECT_EQ(f.GhArgs(), f.session + kCreateArgs);
  // The opener ends every argument with one newline, so an address that still carried the newline
  // of gh's output would show up here as an extra empty line.
  EXPECT_EQ(f.Opened(), "xdg-open\nhttps://github.com/o/r/pull/7\n");
}

TEST(Pr, WhatGhSaysAndWhatIsOpened) {
  struct Case {
    const char* name;
    // Variables a case does not name keep the fixture's values. The first case, for instance,
    // still has the warning in GH_ERROR, and it must stay out of the output because gh succeeds.
    std::map<std::string, std::string> gh;  // the stand-in's variables
    std::string tail;                        // stdout after "📝 Creating pull request...\n"
    std::string opened;                      // the address the opener received; empty when it never ran
  };
  const std::string created = "✓ Pull request created successfully!\n";
  const std::string opening = "🌐 Opening PR in browser...\n";
  // This text has an address in it, but that is not the one to open. The last case sends the same
  // text, lets pr view fail, and expects that nothing is opened.
  const std::string exists =
      "a pull request for branch \"feature/fix-login-page\" into branch \"main\" already exists:\n"
      "https://github.com/o/r/pull/5\n";
  const Case cases[] = {
      {"address among notes",
       {{"GH_OUTPUT", "note\n  https://github.com/o/r/pull/8  \nmore\n"}},
       created + "  URL: https://github.com/o/r/pull/8\n" + opening,
       "https://github.com/o/r/pull/8"},
      {"another host's address",
       {{"GH_OUTPUT", "https://ghe.example.com/o/r/pull/3\n"}},
       created + "  URL: https://ghe.example.com/o/r/pull/3\n" + opening,
       "https://ghe.example.com/o/r/pull/3"},
      {"nothing printed", {{"GH_OUTPUT", ""}, {"GH_ERROR", ""}},
       "✗ Failed to create PR: no pull request address in gh's output\n", ""},
      {"no address, only words",
       {{"GH_OUTPUT", "Opening github.com/o/r/compare in your browser.\n"}, {"GH_ERROR", "\n  a note \n"}},
       "✗ Failed to create PR: no pull request address in gh's output\n"
       "  Opening github.com/o/r/compare in your browser.\n"
       "  a note\n",
       ""},
      {"not logged in",
       {{"GH_STATUS", "4"},
        {"GH_ERROR",
         "To get started with GitHub CLI, please run:  gh auth login\n"
         "Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication token.\n"}},
       "✗ Failed to create PR: exit status 4\n"
       "  To get started with GitHub CLI, please run:  gh auth login\n"
       "  Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication token.\n",
       ""},
      {"fails without a word", {{"GH_STATUS", "1"}, {"GH_ERROR", ""}}, "✗ Failed to create PR: exit status 1\n", ""},
      {"already exists: the existing one is opened",
       {{"GH_STATUS", "1"}, {"GH_ERROR", exists}, {"GH_VIEW_OUTPUT", "https://github.com/o/r/pull/5\n"}},
       "✗ Failed to create PR: exit status 1\n"
       "  a pull request for branch \"feature/fix-login-page\" into branch \"main\" already exists:\n"
       "  https://github.com/o/r/pull/5\n"
       "✓ Found the existing pull request\n"
       "  URL: https://github.com/o/r/pull/5\n" +
           opening,
       "https://github.com/o/r/pull/5"},
      {"already exists, but gh cannot find it",
       {{"GH_STATUS", "1"},
        {"GH_ERROR", exists},
        {"GH_VIEW_STATUS", "1"},
        {"GH_VIEW_ERROR", "no pull requests found for branch \"feature/fix-login-page\"\n"}},
       "✗ Failed to create PR: exit status 1\n"
       "  a pull request for branch \"feature/fix-login-page\" into branch \"main\" already exists:\n"
       "  https://github.com/o/r/pull/5\n"
       "✗ Failed to find the existing pull request: exit status 1\n"
       "  no pull requests found for branch \"feature/fix-login-page\"\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case, because a push, a gh record or an opened file left by the case
    // before would decide the checks of the next one.
    PrFixture f;
    for (const auto& [name, value] : c.gh) f.env.Set(name, value);

    auto r = f.env.Tandrel({"pr"}, f.session);

    // The beginning is the same for failures too: the push comes before gh, so a pull request that
    // cannot be made leaves the branch on origin.
    EXPECT_EQ(r.out, kPushed + c.tail);
    // The command ends with 0 even where gh exited with 1 or 4. Failures show in the output, not
    // in the exit status.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::filesystem::exists(f.side / "opened"), !c.opened.empty());
    if (!c.opened.empty()) {
      EXPECT_EQ(f.Opened(), "xdg-open\n" + c.opened + "\n");
    }
  }
}

TEST(Pr, TheExistingPullRequestIsAskedOfGhForTheBranchItIsOn) {
  PrFixture f;
  f.env.Set("GH_STATUS", "1");
  // Unlike the text in the table above, this one holds no address, so the command has to ask gh a
  // second time to learn it.
  f.env.Set("GH_ERROR", "a pull request for branch \"feature/fix-login-page\" into branch \"main\" already exists:\n");
  f.env.Set("GH_VIEW_OUTPUT", "https://github.com/o/r/pull/5\n");

  f.env.Tandrel({"pr"}, f.session);

  // Two records back to back, create and then view, both from the session's folder. The view run
  // names no branch: gh then takes the branch checked out in the folder it runs in, so the folder
  // is part of what must be right.
  EXPECT_EQ(f.GhArgs(), f.session + kCreateArgs + f.session + "\npr\nview\n--json\nurl\n-q\n.url\n--\n");
}

TEST(Pr, TheSystemsOwnOpenerFirst) {
  struct Case {
    const char* name;
    // The order in this list means nothing, as the names become files in one folder. The first
    // case lists open before xdg-open and still expects xdg-open.
    std::vector<std::string> openers;  // stand-ins on PATH
    std::string status;                // what they exit with
    std::string tail;                  // stdout after "🌐 Opening PR in browser...\n"
    // Here the whole content of the opened file, opener's name included, since the name is what
    // these cases are about. Empty means no opener ran.
    std::string opened;
  };
  const std::string address = "https://github.com/o/r/pull/7";
  // The search goes xdg-open, open, cmd. For cmd the record reads /c, start and the address on
  // separate lines, so they must arrive as three arguments. The failing opener writes its record
  // before it exits with 3, which is why that case expects both a record and an error.
  const Case cases[] = {
      // Debian's "open" is run-mailcap's, which cannot open a web address.
      {"xdg-open before open", {"open", "xdg-open", "cmd"}, "0", "", "xdg-open\n" + address + "\n"},
      {"open when there is no xdg-open", {"open", "cmd"}, "0", "", "open\n" + address + "\n"},
      {"cmd's start last", {"cmd"}, "0", "", "cmd\n/c\nstart\n" + address + "\n"},
      {"the opener fails", {"xdg-open"}, "3",
       "✗ Failed to open browser: exit status 3\n  You can manually open the URL above\n", "xdg-open\n" + address + "\n"},
      {"no opener", {}, "0",
       "✗ Failed to open browser: unable to detect platform to open browser\n"
       "  You can manually open the URL above\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrFixture f;
    // The fixture installs xdg-open for the other tests. It goes first here so that the case's
    // list alone decides what can be found.
    std::filesystem::remove(f.bin + "/xdg-open");
    for (const std::string& opener : c.openers) WriteFile(f.bin + "/" + opener, kOpener, 0755);
    f.env.Set("OPENER_STATUS", c.status);

    auto r = f.env.Tandrel({"pr"}, f.session);

    EXPECT_EQ(r.out, kPushed + "✓ Pull request created successfully!\n  URL: " + address +
                         "\n🌐 Opening PR in browser...\n" + c.tail);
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
  std::string empty = f.NewSession("empty");
  // The main worktree moves to a new branch master while main still exists, so the second case
  // shows that the name master is refused even then.
  f.repo.Git({"checkout", "-q", "-b", "master"});

  struct Case {
    std::string dir, out;
  };
  // The cases follow the order of the checks: repository, main branch, session, commits. The
  // session and branch lines are printed before the commits are counted, so just the last case
  // shows them.
  const Case cases[] = {
      {f.env.home(), "✗ Not in a git repository\n"},
      {f.repo.path(),
       "✗ Cannot create PR from main/master branch\n  Switch to a feature branch first using 'tandrel list'\n"},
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
  // Checked once after the loop, since one push or one gh run in any of the cases would leave its
  // trace here.
  EXPECT_EQ(f.OriginBranches(), "");
  EXPECT_FALSE(f.GhRan());
}

TEST(Pr, MainWorktreeOnAFeatureBranchIsTheMainSession) {
  PrFixture f;
  f.repo.Git({"checkout", "-q", "-b", "feature/in-main"});
  f.repo.Write("m.txt", "m\n");
  // Without a commit beyond main the run would end at "No commits found on this branch" and never
  // reach gh.
  f.repo.Commit("work in main");

  auto r = f.env.Tandrel({"pr"}, f.repo.path());

  // rfind with position 0 looks for the text at the very start and nowhere else. The rest of the
  // output is left to the tests above.
  EXPECT_EQ(r.out.rfind("🚀 Creating pull request for session: main\n  Branch: feature/in-main\n", 0), 0u) << r.out;
  // The title and the body follow the session's name, main, while --head follows the branch. In a
  // linked session the two look alike; here they differ and cannot be mixed up unnoticed.
  EXPECT_EQ(f.GhArgs(), f.repo.path() +
                            "\npr\ncreate\n--title\nMain\n--body\nCreated from tandrel session: main\n"
                            "--head=feature/in-main\n--\n");
}

TEST(Pr, WithoutGhNothingElseIsTried) {
  PrFixture f;
  std::filesystem::remove(f.bin + "/gh");
  const std::string out =
      "✗ GitHub CLI (gh) is not installed or not in PATH\n  Install GitHub CLI: https://cli.github.com\n";
  // The first two folders would each earn a refusal of their own, no repository and main branch.
  // Getting the same message in all three shows that gh is looked for before any of that.
  for (const std::string& dir : {f.env.home(), f.repo.path(), f.session}) {
    SCOPED_TRACE(dir);
    auto r = f.env.Tandrel({"pr"}, dir);
    EXPECT_EQ(r.out, out);
  }
  EXPECT_EQ(f.OriginBranches(), "");
}

TEST(Pr, FailedPushStopsBeforeGh) {
  PrFixture f;
  // With no remote of that name git takes origin for a path, finds no repository there and exits
  // with 128, the number expected in the output.
  f.repo.Git({"remote", "remove", "origin"});

  auto r = f.env.Tandrel({"pr"}, f.session);

  EXPECT_EQ(r.out,
            "🚀 Creating pull request for session: fix-login-page\n"
            "  Branch: feature/fix-login-page\n"
            "📤 Pushing branch to remote...\n"
            "✗ Failed to push branch: exit status 128\n");
  // git's reason arrives on standard error as git wrote it; standard output holds just the
  // command's own line with the exit status.
  EXPECT_NE(r.err.find("'origin' does not appear to be a git repository"), std::string::npos) << r.err;
  EXPECT_FALSE(f.GhRan());
}

// The main branch by one rule: origin's HEAD, else the git.default_branch setting when
// that branch exists, else main, else master. The session is found from its subfolders too.
TEST(Pr, TheMainBranchByOneRule) {
  const std::string created =
      kPushed + "✓ Pull request created successfully!\n  URL: https://github.com/o/r/pull/7\n🌐 Opening PR in browser...\n";
  struct Case {
    const char* name;
    // Changes a finished fixture before the command runs, so a case can start from the usual
    // repository and alter its branches or settings.
    std::function<void(PrFixture&)> set;
    std::string out;
    bool inMain;  // run in the main worktree instead of the session
  };
  // Makes a case's set step. The inner lambda copies both strings: it runs long after this call
  // has returned, when references to the arguments would be dangling.
  auto renamed = [](const std::string& name, const std::string& setting) {
    return [name, setting](PrFixture& f) {
      // git moves the HEAD of a worktree along with a renamed branch, so the main worktree is on
      // the new name afterwards. The case "on the main branch" relies on that.
      f.repo.Git({"branch", "-m", "main", name});
      // An empty setting writes no config file, which leaves just the built-in names: master is
      // found that way, trunk is not.
      if (!setting.empty()) {
        WriteFile(f.env.home() + "/.tandrel/config.yaml", "git:\n  default_branch: " + setting + "\n");
      }
    };
  };
  const Case cases[] = {
      {"master", renamed("master", ""), created, false},
      {"the setting", renamed("trunk", "trunk"), created, false},
      {"on the main branch", renamed("trunk", "trunk"),
       "✗ Cannot create PR from main/master branch\n  Switch to a feature branch first using 'tandrel list'\n", true},
      {"none of them", renamed("trunk", ""),
       "🚀 Creating pull request for session: fix-login-page\n  Branch: feature/fix-login-page\n"
       "✗ Failed to check branch commits: no main branch to compare with: refs/remotes/origin/HEAD is not set, and "
       "none of the branches main and master exists\n",
       false},
      // origin's main branch already has the session's commit, though main lacks it.
      {"origin's HEAD",
       [](PrFixture& f) {
         f.repo.Git({"push", "-q", "origin", "feature/fix-login-page:refs/heads/release"}, f.session);
         f.repo.Git({"fetch", "-q", "origin"});
         // Points refs/remotes/origin/HEAD at release, which must already exist as a
         // remote-tracking branch. The session is then 0 commits ahead of the main branch, where a
         // comparison with the local main would find 1 and go on to push.
         f.repo.Git({"remote", "set-head", "origin", "release"});
       },
       "🚀 Creating pull request for session: fix-login-page\n  Branch: feature/fix-login-page\n"
       "✗ No commits found on this branch\n  Make some commits before creating a PR\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrFixture f;
    c.set(f);
    std::filesystem::create_directories(f.session + "/sub");
    auto r = f.env.Tandrel({"pr"}, c.inMain ? f.repo.path() : f.session + "/sub");
    EXPECT_EQ(r.out, c.out);
    // The cases that succeed are told by their expected output. gh's record then starts with the
    // subfolder: gh runs where the command was started, not at the top of the worktree.
    if (c.out == created) {
      EXPECT_EQ(f.GhArgs(), f.session + "/sub" + kCreateArgs);
    }
  }
}

}  // namespace
