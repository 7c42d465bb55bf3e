// The checkout command on pull requests: a stand-in gh tells the request, and a local
// bare origin holds refs/pull/<n>/head; addresses on github.com reach local bare
// repositories through git's url.<base>.insteadOf.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"

namespace {

using testing_support::HasBranch;
using testing_support::ReadFile;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

// gh's "pr view": each run adds its folder, its arguments and "--" to $GH_ARGS, prints
// $GH_VIEW_OUTPUT and $GH_VIEW_ERROR and exits with $GH_VIEW_STATUS.
constexpr const char* kGh = R"(#!/bin/sh
{ pwd; for a in "$@"; do printf '%s\n' "$a"; done; echo --; } >> "$GH_ARGS"
if [ "$1 $2" = "pr view" ]; then
  printf '%s' "$GH_VIEW_ERROR" >&2
  printf '%s' "$GH_VIEW_OUTPUT"
  exit "${GH_VIEW_STATUS:-0}"
fi
exit 1
)";
// Writes its arguments to $OPENED one per line. It uses > and not >>, so the file holds the last
// run alone, and the file's absence means the opener has not run since a test last removed it.
constexpr const char* kOpener = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OPENED\"\n";

// gh's answer for a pull request.
std::string ghJson(const std::string& head, bool fork, const std::string& owner, const std::string& repo,
                   const std::string& title = "Fix login",
                   const std::string& url = "https://github.com/o/shop/pull/7") {
  return R"({"headRefName":")" + head + R"(","headRepository":{"id":"R_1","name":")" + repo +
         R"("},"headRepositoryOwner":{"id":"U_1","login":")" + owner + R"("},"isCrossRepository":)" +
         (fork ? "true" : "false") + R"(,"title":")" + title + R"(","url":")" + url + "\"}\n";
}

// A repository "shop" with a bare origin that holds the branch fix-login and the pull
// request #7 on it (one commit past main), and a bare fork of alice's that
// https://github.com/alice/shop.git reaches; gh and an opener are stand-ins.
struct PrRepos : testing_support::RepoSetup {
  // Must stay the first member: bin, origin and fork are built from its path, and members are
  // initialised in the order they are declared.
  TempDir side;
  std::string bin = side / "bin";
  std::string origin = side / "origin.git";
  std::string fork = side / "fork.git";
  // The full hash of the pull request's commit, which the tests compare with what sessions and
  // remotes hold.
  std::string prCommit;

  PrRepos() : RepoSetup("shop") {
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    // Bare, because git by default refuses a push to a branch that a repository with a working
    // tree has checked out.
    for (const std::string& bare : {origin, fork}) env.Git(side.path(), {"init", "-q", "--bare", bare});
    repo.Git({"remote", "add", "origin", origin});
    // The commit is made on a throwaway branch, so main stays one commit behind and a session
    // opened at main instead of at the request would show.
    repo.Git({"checkout", "-q", "-b", "work"});
    repo.Write("login.txt", "fixed\n");
    repo.Commit("Fix login");
    // Read while work still exists; once it is deleted below, no local branch names this commit.
    prCommit = repo.Git({"rev-parse", "HEAD"});
    // One commit goes out under two names, the head branch and refs/pull/7/head. No other number
    // exists on origin, so a request such as #8 gets past gh's answer and fails at the fetch. The
    // push has no -u, so it writes no branch settings that FailuresMakeNothing would then find.
    repo.Git({"push", "-q", "origin", "main", "work:refs/heads/fix-login", "work:refs/pull/7/head"});
    // The fork gets the head branch alone, neither main nor a pull ref, so the request cannot be
    // fetched from it.
    repo.Git({"push", "-q", fork, "work:refs/heads/fix-login"});
    repo.Git({"checkout", "-q", "main"});
    // Takes a capital -D, since git's -d refuses a branch that is not merged into main. After it
    // the repository has no branch but main, and the name fix-login is free for the command.
    repo.Git({"branch", "-q", "-D", "work"});
    // git swaps the address only when it connects. The settings keep the https address as written,
    // which is why a test can read that address from the branch's settings while the push lands in
    // the local folder.
    env.Git(side.path(), {"config", "--global", "url." + fork + ".insteadOf", "https://github.com/alice/shop.git"});

    fs::create_directories(bin);
    WriteFile(bin + "/gh", kGh, 0755);
    WriteFile(bin + "/xdg-open", kOpener, 0755);
    // Put in front, so that these scripts are found before a gh or xdg-open installed on the
    // machine.
    env.PrependPath(bin);
    env.Set("GH_ARGS", side / "gh-args");
    env.Set("OPENED", side / "opened");
    // The default answer, a request from the same repository. Tests that need another one set the
    // variable again before they run the command; GH_VIEW_STATUS stays unset, which the script
    // reads as 0.
    env.Set("GH_VIEW_OUTPUT", ghJson("fix-login", false, "o", "shop"));
  }
  // Empty when gh has not run, as the script makes the file on its first run. Later runs append,
  // so a test that wants one command's calls alone removes the file first.
  std::string GhArgs() const { return fs::exists(side / "gh-args") ? ReadFile(side / "gh-args") : ""; }
  std::string Config(const std::string& key) const { return repo.Git({"config", "--get", key}); }
  std::string Branches() const { return repo.Git({"for-each-ref", "--format=%(refname)", "refs/heads"}); }
};

// The whole output of a checkout that worked. Title, branch and slug are passed apart because a
// taken name changes the branch and the folder but not the title. The Location line is the short
// form with ~, the cd line the full path.
std::string opened(const PrRepos& f, const std::string& title, const std::string& branch, const std::string& slug) {
  return "✓ Checked out pull request #7: " + title + "\nBranch: " + branch + "\nLocation: ~/.tandrel/worktrees/shop/" +
         slug + "\n\ncd " + StorePath(f.env, "shop", slug) + "\n";
}

// Starts with a newline because the folder that pwd prints comes before it: a test compares with
// the repository's path + kGhView. The closing -- ends one run, so equality also shows that gh ran
// exactly once.
const std::string kGhView =
    "\npr\nview\n7\n--json\nheadRefName,headRepository,headRepositoryOwner,isCrossRepository,title,url\n--\n";

// From the same repository: the branch tracks origin's head branch, and git push
// continues the pull request.
TEST(CheckoutPr, SameRepositoryTracksTheHeadBranch) {
  PrRepos f;
  auto r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  // An assertion that stops the test, since the steps below work inside the session's folder.
  ASSERT_EQ(r.out, opened(f, "Fix login", "fix-login", "fix-login"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.GhArgs(), f.repo.path() + kGhView);
  std::string session = StorePath(f.env, "shop", "fix-login");
  // The session stands on the request's commit, not on main, where the command was run.
  EXPECT_EQ(f.repo.Git({"rev-parse", "HEAD"}, session), f.prCommit);
  EXPECT_EQ(f.Config("branch.fix-login.remote"), "origin");
  EXPECT_EQ(f.Config("branch.fix-login.merge"), "refs/heads/fix-login");

  f.repo.Write("more.txt", "more\n", session);
  f.repo.Commit("More", session);
  // Names neither remote nor branch, so git has to find both in the settings checked above.
  f.repo.Git({"push", "-q"}, session);
  EXPECT_EQ(f.env.Git(f.origin, {"rev-parse", "refs/heads/fix-login"}), f.repo.Git({"rev-parse", "HEAD"}, session));
}

// From a fork: the branch pushes to the fork's address, and pr pushes there and opens the
// request that is there instead of making one.
TEST(CheckoutPr, ForkPushesToTheFork) {
  PrRepos f;
  f.env.Set("GH_VIEW_OUTPUT", ghJson("fix-login", true, "alice", "shop"));
  // The address of a tab of the request's page: the trailing /files is accepted and dropped, and
  // gh is asked for .../pull/7.
  auto r = f.env.Tandrel({"checkout", "https://github.com/o/shop/pull/7/files"}, f.repo.path());
  ASSERT_EQ(r.out, opened(f, "Fix login", "fix-login", "fix-login"));
  EXPECT_EQ(f.GhArgs(), f.repo.path() +
                            "\npr\nview\nhttps://github.com/o/shop/pull/7\n--json\n"
                            "headRefName,headRepository,headRepositoryOwner,isCrossRepository,title,url\n--\n");
  // The setting holds an address and not a remote's name, so no remote has to be added for the
  // fork.
  EXPECT_EQ(f.Config("branch.fix-login.remote"), "https://github.com/alice/shop.git");
  EXPECT_EQ(f.Config("branch.fix-login.merge"), "refs/heads/fix-login");

  std::string session = StorePath(f.env, "shop", "fix-login");
  f.repo.Write("more.txt", "more\n", session);
  f.repo.Commit("More", session);
  f.repo.Git({"push", "-q"}, session);
  EXPECT_EQ(f.env.Git(f.fork, {"rev-parse", "refs/heads/fix-login"}), f.repo.Git({"rev-parse", "HEAD"}, session));

  f.repo.Write("again.txt", "again\n", session);
  f.repo.Commit("Again", session);
  // Starts the record afresh: GhArgs() being empty further down then means that pr itself never
  // ran gh.
  fs::remove(f.side / "gh-args");
  r = f.env.Tandrel({"pr"}, session);
  EXPECT_EQ(r.out,
            "🚀 Creating pull request for session: fix-login\n  Branch: fix-login\n📤 Pushing branch to remote...\n"
            "✓ Found the existing pull request\n  URL: https://github.com/o/shop/pull/7\n"
            "🌐 Opening PR in browser...\n");
  EXPECT_EQ(f.env.Git(f.fork, {"rev-parse", "refs/heads/fix-login"}), f.repo.Git({"rev-parse", "HEAD"}, session));
  // Origin has the same branch name, so a push sent to the wrong place would move it. It still
  // stands at the first commit after two pushes from the session.
  EXPECT_EQ(f.env.Git(f.origin, {"rev-parse", "refs/heads/fix-login"}), f.prCommit);
  // The request's address comes from the branch's settings, so gh is not needed to find it.
  EXPECT_EQ(f.GhArgs(), "");
  EXPECT_EQ(ReadFile(f.side / "opened"), "https://github.com/o/shop/pull/7\n");

  // Only a pull request's address is opened from the branch's settings.
  fs::remove(f.side / "opened");
  // Overwrites the address that checkout stored, leaving a setting that the opener must not be
  // given.
  f.repo.Git({"config", "branch.fix-login.tandrel-pull-request", "file:///etc/passwd"});
  // The expected output stops before the line about pushing, so the setting is checked before
  // anything leaves the repository.
  r = f.env.Tandrel({"pr"}, session);
  EXPECT_EQ(r.out,
            "🚀 Creating pull request for session: fix-login\n  Branch: fix-login\n"
            "✗ Failed to read the branch's settings: branch.fix-login.tandrel-pull-request is no pull request's "
            "address: file:///etc/passwd\n");
  EXPECT_FALSE(fs::exists(f.side / "opened"));
}

// The request's repository is the remote whose address names it, not origin.
TEST(CheckoutPr, FetchesFromTheRemoteThatHoldsTheRequest) {
  PrRepos f;
  f.repo.Git({"remote", "rename", "origin", "base"});
  f.repo.Git({"remote", "set-url", "base", "https://github.com/o/shop.git"});
  // A second rewrite beside the one for the fork, so that base's github.com address reaches the
  // local origin.git.
  f.env.Git(f.side.path(), {"config", "--global", "url." + f.origin + ".insteadOf", "https://github.com/o/shop.git"});
  // The name origin now leads to the fork, which has no refs/pull/7/head. A command that went by
  // the name would fail at the fetch.
  f.repo.Git({"remote", "add", "origin", f.fork});
  auto r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  EXPECT_EQ(r.out, opened(f, "Fix login", "fix-login", "fix-login"));
  EXPECT_EQ(f.Config("branch.fix-login.remote"), "base");
}

TEST(CheckoutPr, NameTakenOrAlreadyOpen) {
  PrRepos f;
  // Made at main's commit, so it is not the request's branch and must be left alone. The command
  // falls back to pr-<number>-<head branch>, here pr-7-fix-login.
  f.repo.Git({"branch", "fix-login"});
  auto r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  EXPECT_EQ(r.out, opened(f, "Fix login", "pr-7-fix-login", "pr-7-fix-login"));
  EXPECT_EQ(f.repo.Git({"rev-parse", "pr-7-fix-login"}), f.prCommit);
  // Only the local name has the prefix; the branch still follows fix-login on the remote.
  EXPECT_EQ(f.Config("branch.pr-7-fix-login.merge"), "refs/heads/fix-login");

  // The same request again: its branch is in a session, which is the way there.
  std::string session = StorePath(f.env, "shop", "pr-7-fix-login");
  r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  EXPECT_EQ(r.out, "✗ branch already checked out: pr-7-fix-login\n  Tip: pr-7-fix-login is checked out in " + session +
                       "\n  Or go to its session: tandrel switch pr-7-fix-login\n");
  EXPECT_EQ(r.status, 1);

  // Its session gone, the branch made for it opens again.
  f.repo.Git({"worktree", "remove", session});
  r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  EXPECT_EQ(r.out, opened(f, "Fix login", "pr-7-fix-login", "pr-7-fix-login"));

  // Both names taken by other branches.
  PrRepos g;
  g.repo.Git({"branch", "fix-login"});
  // The same name as above but a plain branch at main with no settings, so here it counts as taken
  // and there is no third name to try.
  g.repo.Git({"branch", "pr-7-fix-login"});
  r = g.env.Tandrel({"checkout", "pr:7"}, g.repo.path());
  EXPECT_EQ(r.out, "✗ branches fix-login and pr-7-fix-login are taken by other branches\n");
  EXPECT_FALSE(fs::exists(StorePath(g.env, "shop")));
}

// Whatever goes wrong, nothing is made: no branch, no session, no settings.
TEST(CheckoutPr, FailuresMakeNothing) {
  // One way to fail: the arguments after "checkout", the variables that change gh's answer, and
  // the exact output.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> gh;
    std::string out;
    // False where the argument itself is refused, which has to happen before gh is started.
    bool ghRuns = true;
  };
  const std::string notPr = "  Name one as pr:<number> or https://<host>/<owner>/<repo>/pull/<number>\n";
  // The cases follow the command's stages: gh fails, its answer is no use, the fetch fails, a name
  // in the answer is refused, the argument is no pull request. The pr:8 case gives a matching
  // address for #8 so that it reaches the fetch. In pr:07 it is the leading zero that is refused.
  const Case cases[] = {
      {"unknown number",
       {"pr:99"},
       {{"GH_VIEW_STATUS", "1"},
        {"GH_VIEW_ERROR",
         "GraphQL: Could not resolve to a PullRequest with the number of 99. (repository.pullRequest)\n"}},
       "✗ Failed to read pull request #99: exit status 1\n"
       "  GraphQL: Could not resolve to a PullRequest with the number of 99. (repository.pullRequest)\n"},
      {"not signed in",
       {"pr:7"},
       {{"GH_VIEW_STATUS", "4"}, {"GH_VIEW_ERROR", "To get started with GitHub CLI, please run:  gh auth login\n"}},
       "✗ Failed to read pull request #7: exit status 4\n  To get started with GitHub CLI, please run:  gh auth "
       "login\n"},
      {"network down",
       {"pr:7"},
       {{"GH_VIEW_STATUS", "1"},
        {"GH_VIEW_ERROR",
         "error connecting to api.github.com\ncheck your internet connection or https://githubstatus.com\n"}},
       "✗ Failed to read pull request #7: exit status 1\n  error connecting to api.github.com\n"
       "  check your internet connection or https://githubstatus.com\n"},
      {"an answer that is no JSON",
       {"pr:7"},
       {{"GH_VIEW_OUTPUT", "[oops\n"}},
       "✗ Failed to read pull request #7: gh gave no head branch\n  [oops\n"},
      {"an answer for another request",
       {"pr:7"},
       {{"GH_VIEW_OUTPUT", ghJson("fix-login", false, "o", "shop", "x", "https://github.com/o/shop/pull/8")}},
       "✗ Failed to read pull request #7: gh answered for another address: https://github.com/o/shop/pull/8\n"},
      {"the head is not on the remote",
       {"pr:8"},
       {{"GH_VIEW_OUTPUT", ghJson("fix-login", false, "o", "shop", "x", "https://github.com/o/shop/pull/8")}},
       "✗ failed to fetch pull request #8: exit status 128: fatal: couldn't find remote ref refs/pull/8/head\n"},
      // Names from outside never reach git as options, nor as another branch.
      {"a head branch like an option",
       {"pr:7"},
       {{"GH_VIEW_OUTPUT", ghJson("--upload-pack=touch pwned", false, "o", "shop")}},
       "✗ pull request #7 brings a branch git cannot take: --upload-pack=touch pwned\n"},
      {"a head branch that names another",
       {"pr:7"},
       {{"GH_VIEW_OUTPUT", ghJson("@{-1}", false, "o", "shop")}},
       "✗ pull request #7 brings a branch git cannot take: @{-1}\n"},
      {"a head branch without letters or digits",
       {"pr:7"},
       {{"GH_VIEW_OUTPUT", ghJson("_", false, "o", "shop")}},
       "✗ branch name must contain at least one letter or digit (a-z, 0-9): _\n"},
      {"a fork whose name is no address",
       {"pr:7"},
       {{"GH_VIEW_OUTPUT", ghJson("fix-login", true, "alice@evil:x", "shop")}},
       "✗ pull request #7 comes from a repository whose name cannot be an address: alice@evil:x/shop\n"},
      {"no number", {"pr:x"}, {}, "✗ Not a pull request: pr:x\n" + notPr, false},
      {"number zero", {"pr:07"}, {}, "✗ Not a pull request: pr:07\n" + notPr, false},
      {"an issue's address",
       {"https://github.com/o/shop/issues/7"},
       {},
       "✗ Not a pull request: https://github.com/o/shop/issues/7\n" + notPr,
       false},
      {"an address with a query",
       {"https://github.com/o/shop/pull/7?x=1"},
       {},
       "✗ Not a pull request: https://github.com/o/shop/pull/7?x=1\n" + notPr,
       false},
      {"an address with a port",
       {"https://github.com:8443/o/shop/pull/7"},
       {},
       "✗ Not a pull request: https://github.com:8443/o/shop/pull/7\n" + notPr,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so neither gh's answer nor a leftover branch carries over to
    // the next.
    PrRepos f;
    for (const auto& [name, value] : c.gh) f.env.Set(name, value);
    std::string before = f.Branches();
    std::vector<std::string> args = {"checkout"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    auto r = f.env.Tandrel(args, f.repo.path());

    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
    // Compares two yes-or-no values: an empty record has to go with ghRuns being false, and a
    // filled one with true.
    EXPECT_EQ(f.GhArgs().empty(), !c.ghRuns);
    EXPECT_EQ(f.Branches(), before);
    // The store's folder of the repository may be made; the session's never is.
    EXPECT_FALSE(fs::exists(StorePath(f.env, "shop", "fix-login")));
    // The fixture writes no branch settings of its own, so any found here would come from the
    // command.
    EXPECT_EQ(f.repo.Git({"config", "--list", "--local"}).find("branch."), std::string::npos);
    // The file that the head branch "--upload-pack=touch pwned" would leave if git took it as an
    // option and ran it.
    EXPECT_FALSE(fs::exists(f.repo.path() + "/pwned"));
  }
}

TEST(CheckoutPr, WithoutGh) {
  PrRepos f;
  // A PATH of the stand-ins and git alone.
  fs::remove(f.bin + "/gh");
  fs::create_symlink(f.env.Git(f.side.path(), {"--exec-path"}) + "/git", f.bin + "/git");
  f.env.Set("PATH", f.bin);
  auto r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  EXPECT_EQ(r.out, "✗ GitHub CLI (gh) is not installed or not in PATH\n  Install GitHub CLI: https://cli.github.com\n");
  EXPECT_FALSE(HasBranch(f.repo, "fix-login"));
}

// The title comes from outside: it stays on its line and cannot steer the terminal.
TEST(CheckoutPr, TitleIsShownHarmless) {
  PrRepos f;
  // In a raw string the backslashes stay, and the script prints the answer with %s, which leaves
  // them too. The command's JSON parser is the one that turns them into an escape character, a
  // bell and a line break.
  f.env.Set("GH_VIEW_OUTPUT", ghJson("fix-login", false, "o", "shop", R"(Fix\u001b]0;pwned\u0007 login\nnow)"));
  auto r = f.env.Tandrel({"checkout", "pr:7"}, f.repo.path());
  // Also a raw string, so the expected title holds visible text: escape is shown as \e, the bell
  // as \x07 and the line break as \x0a, all on one line.
  EXPECT_EQ(r.out, opened(f, R"(Fix\e]0;pwned\x07 login\x0anow)", "fix-login", "fix-login"));
}

}  // namespace
