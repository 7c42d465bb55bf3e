// The checkout command on branches that only remotes have: a new local branch that
// tracks the remote's, from remote-tracking refs alone (nothing is fetched).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"

namespace {

using testing_support::HasBranch;
using testing_support::StorePath;
using testing_support::TempDir;

namespace fs = std::filesystem;

// A repository "shop" whose bare remotes origin and upstream have been fetched once.
struct Remotes : testing_support::RepoSetup {
  // Declared before origin and upstream, whose paths are built from it.
  TempDir side;
  std::string origin = side / "origin.git";
  std::string upstream = side / "upstream.git";

  Remotes() : RepoSetup("shop") {
    env.Set("TANDREL_SHELL_WRAPPER", "1");
    for (const std::string& bare : {origin, upstream}) env.Git(side.path(), {"init", "-q", "--bare", bare});
    // Both remotes are configured but empty; a case has no remote branches until it calls
    // RemoteBranch.
    repo.Git({"remote", "add", "origin", origin});
    repo.Git({"remote", "add", "upstream", upstream});
  }
  // Gives `remote` a branch at HEAD of the repository, and fetches it.
  void RemoteBranch(const std::string& remote, const std::string& branch) const {
    // Pushes HEAD straight to a branch of the remote, so no local branch of that name appears. As
    // the argument starts with HEAD:, names such as -b and --orphan can be made without git
    // reading them as options.
    repo.Git({"push", "-q", remote, "HEAD:refs/heads/" + branch});
    repo.Git({"fetch", "-q", remote});
  }
  // Gives the short name, such as origin/topic, or an empty string for a branch that tracks
  // nothing.
  std::string Upstream(const std::string& branch) const {
    return repo.Git({"for-each-ref", "--format=%(upstream:short)", "refs/heads/" + branch});
  }
};

// The output of a checkout that worked. An empty `tracking` drops the Tracking line whole, but the
// blank line before cd stays.
std::string checkedOut(const Remotes& f, const std::string& slug, const std::string& branch,
                       const std::string& tracking) {
  return "✓ Checked out session: " + slug + "\nBranch: " + branch + "\nLocation: ~/.tandrel/worktrees/shop/" + slug +
         "\n" + (tracking.empty() ? "" : "Tracking: " + tracking + "\n") + "\ncd " + StorePath(f.env, "shop", slug) +
         "\n";
}

// The same output whatever the fixture.
std::function<std::string(const Remotes&)> says(const std::string& out) {
  // Captures the text by copy, because the function is called long after the argument, often a
  // temporary, is gone.
  return [out](const Remotes&) { return out; };
}

// The last tip depends on how many remotes there are: with two it is git fetch --all, with one it
// names that remote.
std::string notFound(const std::string& name, const std::string& fetch) {
  return "✗ branch not found: " + name +
         "\n  Tip: Use 'git branch -a' to see available branches\n  Tip: fetch first: " + fetch + "\n";
}

TEST(CheckoutRemote, BranchesOnTheRemotes) {
  struct Case {
    const char* name;
    std::function<void(Remotes&)> set;
    // A list rather than one name, as a name that begins with a dash needs "--" in front of it.
    std::vector<std::string> args;
    // Given the fixture: the output, and the branch that has a session after it (none
    // when empty) with the upstream it has then.
    std::function<std::string(const Remotes&)> out;
    // An empty branch also marks the case as a refusal, for which the loop expects status 1 and an
    // unchanged repository.
    std::string branch, upstream;
  };
  // A bare name has to be on exactly one remote, while remote/branch picks one. Each case sets up
  // its own repository through the function in second place.
  const Case cases[] = {
      {"one remote",
       [](Remotes& f) { f.RemoteBranch("origin", "topic"); },
       {"topic"},
       [](const Remotes& f) { return checkedOut(f, "topic", "topic", "origin/topic"); },
       "topic",
       "origin/topic"},
      {"several remotes",
       [](Remotes& f) {
         f.RemoteBranch("origin", "topic");
         f.RemoteBranch("upstream", "topic");
       },
       {"topic"},
       says("✗ Branch topic is on several remotes: origin, upstream\n  Name one: tandrel checkout origin/topic\n"),
       "",
       ""},
      {"the remote named",
       [](Remotes& f) {
         // A branch with a slash of its own: upstream/feature/x is split after the remote's name,
         // which leaves the branch feature/x and the folder feature-x.
         f.RemoteBranch("origin", "feature/x");
         f.RemoteBranch("upstream", "feature/x");
       },
       {"upstream/feature/x"},
       [](const Remotes& f) { return checkedOut(f, "feature-x", "feature/x", "upstream/feature/x"); },
       "feature/x",
       "upstream/feature/x"},
      // The local branch is the same commit: it is the one opened, as it is.
      {"local branch at the same commit",
       [](Remotes& f) {
         f.RemoteBranch("origin", "topic");
         // Made without an upstream. The existing branch is opened as it stands, so no Tracking
         // line is expected and its upstream stays empty.
         f.repo.Git({"branch", "topic"});
       },
       {"origin/topic"},
       [](const Remotes& f) { return checkedOut(f, "topic", "topic", ""); },
       "topic",
       ""},
      {"local branch at another commit",
       [](Remotes& f) {
         f.RemoteBranch("origin", "topic");
         f.repo.Git({"branch", "topic"});
         f.repo.Write("more.txt", "more\n");
         f.repo.Commit("more");
         // Moves topic on to the new commit while origin/topic stays at the first one. Git allows
         // this because main, not topic, is checked out.
         f.repo.Git({"branch", "-f", "topic"});
       },
       {"origin/topic"},
       [](const Remotes& f) {
         // The hashes differ from run to run, so the expected text is put together from the
         // fixture.
         return "✗ local branch topic is at " + f.repo.Git({"rev-parse", "--short=7", "topic"}) + ", origin/topic at " +
                f.repo.Git({"rev-parse", "--short=7", "origin/topic"}) + "\n";
       },
       "",
       ""},
      // A local branch wins, slash or not.
      {"local branch named like a remote's",
       [](Remotes& f) {
         f.RemoteBranch("origin", "topic");
         // Now origin/topic names both a local branch and a remote-tracking one. The empty
         // upstream expected below shows that the local one was opened.
         f.repo.Git({"branch", "origin/topic"});
       },
       {"origin/topic"},
       [](const Remotes& f) { return checkedOut(f, "origin-topic", "origin/topic", ""); },
       "origin/topic",
       ""},
      {"nowhere, two remotes", [](Remotes&) {}, {"nope"}, says(notFound("nope", "git fetch --all")), "", ""},
      {"nowhere, one remote",
       [](Remotes& f) {
         f.repo.Git({"remote", "remove", "upstream"});
       },
       {"nope"},
       says(notFound("nope", "git fetch origin")),
       "",
       ""},
      // Only fetched branches count: nothing is fetched.
      {"made on the remote but not fetched",
       [](Remotes& f) {
         // Gives the bare origin a main, which the next line needs as the start of its branch.
         f.RemoteBranch("origin", "main");
         // Made inside origin itself, so the repository has no refs/remotes/origin/late to find.
         f.env.Git(f.origin, {"branch", "late", "main"});
       },
       {"late"},
       says(notFound("late", "git fetch --all")),
       "",
       ""},
      // The remote's HEAD is no branch of its own.
      {"the remote's HEAD",
       [](Remotes& f) {
         f.RemoteBranch("origin", "main");
         // Makes refs/remotes/origin/HEAD a pointer to origin/main, so the name does resolve to a
         // commit and still has to be reported as not found.
         f.repo.Git({"remote", "set-head", "origin", "main"});
       },
       {"origin/HEAD"},
       says(notFound("origin/HEAD", "git fetch --all")),
       "",
       ""},
      {"a name like an option",
       [](Remotes& f) { f.RemoteBranch("origin", "--orphan"); },
       {"--", "--orphan"},
       says("✗ cannot check out a branch whose name begins with '-': --orphan\n"),
       "",
       ""},
      {"the remote named, a name like an option",
       [](Remotes& f) { f.RemoteBranch("origin", "-b"); },
       {"origin/-b"},
       says("✗ cannot check out a branch whose name begins with '-': -b\n"),
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remotes f;
    c.set(f);
    // Taken after the case's own setup, and with the hashes, so that a branch that was moved shows
    // as well as one that was added.
    std::string before = f.repo.Git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"});
    std::vector<std::string> args = {"checkout"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    auto r = f.env.Tandrel(args, f.repo.path());

    // Worked out after the run, from the fixture's state at that point.
    EXPECT_EQ(r.out, c.out(f));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.branch.empty() ? 1 : 0);
    if (c.branch.empty()) {
      // A refusal comes before even the repository's folder in the store is made.
      EXPECT_FALSE(fs::exists(StorePath(f.env, "shop")));
      EXPECT_EQ(f.repo.Git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"}), before);
      continue;
    }
    EXPECT_EQ(f.Upstream(c.branch), c.upstream);
    // The output ends in "cd <path>" and a newline: this takes what follows the last "cd ", and
    // pop_back drops the newline.
    std::string session = r.out.substr(r.out.rfind("cd ") + 3);
    session.pop_back();
    EXPECT_EQ(f.repo.Git({"branch", "--show-current"}, session), c.branch);
  }
}

// git push and git pull in the session go to the branch it tracks.
TEST(CheckoutRemote, TheSessionPushesToTheRemoteBranch) {
  Remotes f;
  // Only upstream has topic, so the push below can succeed only if the session follows that remote
  // and not origin.
  f.RemoteBranch("upstream", "topic");
  ASSERT_EQ(f.env.Tandrel({"checkout", "topic"}, f.repo.path()).status, 0);
  std::string session = StorePath(f.env, "shop", "topic");
  f.repo.Write("work.txt", "work\n", session);
  f.repo.Commit("work", session);
  f.repo.Git({"push", "-q"}, session);
  EXPECT_EQ(f.env.Git(f.upstream, {"rev-parse", "refs/heads/topic"}), f.repo.Git({"rev-parse", "HEAD"}, session));
  // The local branch is called topic; the remote's name must not become part of it.
  EXPECT_FALSE(HasBranch(f.repo, "upstream/topic"));
}

}  // namespace
