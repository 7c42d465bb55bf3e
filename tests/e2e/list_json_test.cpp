// Every session's state: a repository with a session in each state, read as the JSON of
// `list --json` (parsed by a real parser) and as the text the list's rows gain; the
// JSON's failures; `switch --print-path`.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "cmd/sessions_json.h"
#include "cmd/status_text.h"
#include "session/concurrent.h"
#include "session/manager.h"
#include "support/fixtures.h"

namespace {

using nlohmann::json;
using testing_support::StorePath;

// What one session of the fixture should show.
struct Want {
  std::string name;
  std::optional<std::string> branch{};  // nothing: detached
  int ahead = 0, behind = 0;
  std::optional<std::string> upstream{};
  int upstreamAhead = 0, upstreamBehind = 0;
  bool upstreamGone = false;
  int staged = 0, modified = 0, untracked = 0, conflicted = 0;
  std::optional<std::string> operation{};
  bool missing = false;
  std::string row{};  // the row's state text, less the age of the last commit
};

// The repository "proj": main one commit further than its first, and a session in each
// state, made with plain git. The main branch is the local main (origin names no HEAD).
class SessionStates : public testing_support::RepoTest {
 protected:
  void SetUp() override {
    repo.Write("f.txt", "base\n");
    repo.Commit("add f");
    std::string remote = remoteDir.path() + "/origin.git";
    env.Git(remoteDir.path(), {"init", "-q", "--bare", remote});
    repo.Git({"remote", "add", "origin", remote});

    session("clean");
    repo.Write("new.txt", "x", session("staged"));
    repo.Git({"add", "new.txt"}, session("staged"));
    repo.Write("f.txt", "edited\n", session("modified"));
    repo.Write("u.txt", "x", session("untracked"));

    env.Run({"git", "merge", "-q", "side"}, conflictingBranches("conflicted", "side"));
    env.Run({"git", "rebase", "onto"}, conflictingBranches("rebasing", "onto"));

    commitIn(session("ahead"));
    session("behind", "main~1");
    commitIn(session("diverged", "main~1"));

    std::string pushed = session("pushed");
    repo.Git({"push", "-q", "-u", "origin", "feature/pushed"}, pushed);
    commitIn(pushed);
    std::string gone = session("gone");
    repo.Git({"push", "-q", "-u", "origin", "feature/gone"}, gone);
    repo.Git({"push", "-q", "origin", "--delete", "feature/gone"}, gone);

    repo.Git({"switch", "-q", "--detach"}, session("detached"));
    std::filesystem::remove_all(session("missing"));
    // What a killed removal leaves: the folder without its .git, inside a repository
    // that git would answer for instead.
    std::filesystem::remove(session("half") + "/.git");
    env.Git(StorePath(env, "proj"), {"init", "-q"});
    session(kOddName, "main", "feature/odd");
  }

  // Adds the session `slug` on feature/<slug> (or `branch`), made at `start`; returns its
  // folder.
  std::string session(const std::string& slug, const std::string& start = "main", std::string branch = "") {
    std::string path = StorePath(env, "proj", slug);
    if (!std::filesystem::exists(path) && !made.contains(slug)) {
      if (branch.empty()) branch = "feature/" + slug;
      repo.Git({"worktree", "add", "-q", "-b", branch, path, start});
      made.insert(slug);
    }
    return path;
  }

  // The session `slug` with a commit that changes f.txt, and the branch `other` from
  // where it started with a commit that changes it otherwise; its folder.
  std::string conflictingBranches(const std::string& slug, const std::string& other) {
    std::string dir = session(slug);
    repo.Git({"branch", other}, dir);
    repo.Write("f.txt", "ours\n", dir);
    repo.Commit("ours", dir);
    repo.Git({"switch", "-q", other}, dir);
    repo.Write("f.txt", "theirs\n", dir);
    repo.Commit("theirs", dir);
    repo.Git({"switch", "-q", "feature/" + slug}, dir);
    return dir;
  }

  void commitIn(const std::string& dir) {
    repo.Write("own-" + std::to_string(commits++) + ".txt", "x", dir);
    repo.Commit("own", dir);
  }

  // Each session's state, main first; the order of the rest is git's.
  std::vector<Want> wanted() const {
    std::vector<Want> w = {
        {.name = "main", .branch = "main", .row = ""},
        {.name = "clean", .branch = "feature/clean", .row = ""},
        {.name = "staged", .branch = "feature/staged", .staged = 1, .row = "+1"},
        {.name = "modified", .branch = "feature/modified", .modified = 1, .row = "~1"},
        {.name = "untracked", .branch = "feature/untracked", .untracked = 1, .row = "?1"},
        {.name = "conflicted",
         .branch = "feature/conflicted",
         .ahead = 1,
         .conflicted = 1,
         .operation = "merge",
         .row = "!1 ↑1 merge"},
        // A stopped rebase detaches HEAD at the commit it rebases onto.
        {.name = "rebasing", .ahead = 1, .conflicted = 1, .operation = "rebase", .row = "!1 ↑1 rebase"},
        {.name = "ahead", .branch = "feature/ahead", .ahead = 1, .row = "↑1"},
        {.name = "behind", .branch = "feature/behind", .behind = 1, .row = "↓1"},
        {.name = "diverged", .branch = "feature/diverged", .ahead = 1, .behind = 1, .row = "↑1 ↓1"},
        {.name = "pushed",
         .branch = "feature/pushed",
         .ahead = 1,
         .upstream = "origin/feature/pushed",
         .upstreamAhead = 1,
         .row = "↑1 ⇡1"},
        {.name = "gone",
         .branch = "feature/gone",
         .upstream = "origin/feature/gone",
         .upstreamGone = true,
         .row = "upstream gone"},
        {.name = "detached", .row = ""},
        {.name = "missing", .branch = "feature/missing", .missing = true, .row = "missing"},
        {.name = "half", .branch = "feature/half", .missing = true, .row = "missing"},
        {.name = kOddName, .branch = "feature/odd", .row = ""},
    };
    return w;
  }

  // Quotes and a tab, which JSON escapes.
  static constexpr const char* kOddName = "odd \"name\"\tend";
  testing_support::TempDir remoteDir;
  std::set<std::string> made;
  int commits = 0;
};

const Want* find(const std::vector<Want>& wants, const std::string& name) {
  for (const Want& w : wants) {
    if (w.name == name) return &w;
  }
  return nullptr;
}

json nullOr(const std::optional<std::string>& s) { return s ? json(*s) : json(); }

TEST_F(SessionStates, Json) {
  // Under the wrapper too, nothing moves: the handoff file stays empty.
  const std::string handoff = remoteDir / "handoff";
  testing_support::WriteFile(handoff, "");
  env.Set("TANDREL_SHELL_WRAPPER", "1");
  env.Set("TANDREL_HANDOFF_FILE", handoff);
  testing_support::RunResult r = env.Tandrel({"list", "--json"}, repo.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testing_support::ReadFile(handoff), "");
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["version"], 1);
  const std::vector<Want> wants = wanted();
  ASSERT_EQ(doc["sessions"].size(), wants.size()) << r.out;
  EXPECT_EQ(doc["sessions"][0]["name"], "main");
  for (const json& s : doc["sessions"]) {
    const std::string name = s["name"];
    SCOPED_TRACE(name);
    const Want* w = find(wants, name);
    ASSERT_NE(w, nullptr);
    const std::string path = StorePath(env, "proj", name);
    EXPECT_EQ(s["path"], name == "main" ? repo.path() : path);
    EXPECT_EQ(s["main"], name == "main");
    EXPECT_EQ(s["branch"], nullOr(w->branch));
    EXPECT_EQ(s["ahead"], w->ahead);
    EXPECT_EQ(s["behind"], w->behind);
    EXPECT_EQ(s["upstream"], nullOr(w->upstream));
    EXPECT_EQ(s["upstream_ahead"], w->upstreamAhead);
    EXPECT_EQ(s["upstream_behind"], w->upstreamBehind);
    EXPECT_EQ(s["upstream_gone"], w->upstreamGone);
    EXPECT_EQ(s["staged"], w->staged);
    EXPECT_EQ(s["modified"], w->modified);
    EXPECT_EQ(s["untracked"], w->untracked);
    EXPECT_EQ(s["conflicted"], w->conflicted);
    EXPECT_EQ(s["operation"], nullOr(w->operation));
    EXPECT_EQ(s["missing"], w->missing);
    // A missing folder's commit is the worktree list's, its time the branch's.
    const std::string commit =
        w->missing ? repo.Git({"rev-parse", *w->branch}) : repo.Git({"rev-parse", "HEAD"}, s["path"]);
    EXPECT_EQ(s["head"], commit);
    EXPECT_EQ(s["last_commit"], cmd::IsoTimeUtc(std::stoll(repo.Git({"log", "-1", "--format=%ct", commit}))));
  }
}

TEST_F(SessionStates, RowText) {
  testing_support::InProcessHome home(env);
  session::Manager manager(repo.path());
  auto sessions = manager.ListSessionsWithDetached();
  ASSERT_TRUE(sessions.ok()) << sessions.error().Message();
  auto statuses = manager.SessionStatuses(*sessions);
  ASSERT_TRUE(statuses.ok()) << statuses.error().Message();
  const std::vector<Want> wants = wanted();
  ASSERT_EQ(statuses->size(), wants.size());
  for (const session::SessionStatus& s : *statuses) {
    SCOPED_TRACE(s.Name);
    const Want* w = find(wants, s.Name);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(s.error.has_value()) << s.error->Message();
    // Every commit was made moments ago.
    ASSERT_TRUE(s.LastCommit.has_value());
    EXPECT_EQ(cmd::StatusText(s, *s.LastCommit + 30), w->row.empty() ? "0m" : w->row + " 0m");
  }
}

// Each state arrives once, from the reading threads, with its place in the list; none after a stop.
TEST_F(SessionStates, EachStateOnce) {
  testing_support::InProcessHome home(env);
  session::Manager manager(repo.path());
  auto sessions = manager.ListSessionsWithDetached();
  ASSERT_TRUE(sessions.ok());
  std::vector<int> calls(sessions->size());
  ASSERT_TRUE(manager
                  .SessionStatuses(*sessions,
                                   [&](size_t i, session::SessionStatus s) {
                                     ++calls.at(i);
                                     EXPECT_EQ(s.Path, (*sessions)[i].Path);
                                   })
                  .ok());
  EXPECT_EQ(calls, std::vector<int>(sessions->size(), 1));

  // Asked to stop (the user chose a row meanwhile): no further read starts, and the
  // reads under way still end.
  std::stop_source stop;
  size_t delivered = 0;
  ASSERT_TRUE(
      manager
          .SessionStatuses(
              *sessions, [&](size_t, session::SessionStatus) { ++delivered, stop.request_stop(); }, stop.get_token())
          .ok());
  EXPECT_GE(delivered, 1u);
  EXPECT_LE(delivered, session::kMaxThreads);
}

}  // namespace

namespace {

using testing_support::RunResult;

// A failure leaves standard output empty: its message goes to standard error, and the run
// ends with 1.
TEST(ListJsonFailure, NothingOnStandardOutput) {
  testing_support::TestEnv env;
  testing_support::TempDir plain;
  RunResult r = env.Tandrel({"list", "--json"}, plain.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✗ Not in a git repository\n");
  EXPECT_EQ(r.status, 1);

  // One session whose state cannot be read: a document without it would tell scripts
  // that it is clean.
  testing_support::Repo repo(env, "proj");
  std::string broken = testing_support::AddSession(env, repo, "broken", "feature/broken");
  testing_support::WriteFile(broken + "/.git", "gitdir: " + plain.path() + "/nowhere\n");
  r = env.Tandrel({"list", "--json"}, repo.path());
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.starts_with("✗ Failed to read the state of session broken: failed to read the state of " + broken + ": "))
      << r.err;
  EXPECT_EQ(r.status, 1);
}

// A repository with no session (a bare one) is an empty list, and one without commits
// has none to tell: no failure.
TEST(ListJsonEmpty, NoSessionsOrNoCommits) {
  testing_support::TestEnv env;
  testing_support::TempDir dir;
  env.Git(dir.path(), {"init", "-q", "--bare", "proj.git"});
  RunResult r = env.Tandrel({"list", "--json"}, dir / "proj.git");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(json::parse(r.out), json::parse(R"({"version": 1, "sessions": []})"));

  env.Git(dir.path(), {"init", "-q", "fresh"});
  testing_support::WriteFile(dir / "fresh/new.txt", "x");
  r = env.Tandrel({"list", "--json"}, dir / "fresh");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  json main = json::parse(r.out)["sessions"].at(0);
  EXPECT_EQ(main["branch"], "main");
  EXPECT_EQ(main["head"], nullptr);
  EXPECT_EQ(main["last_commit"], nullptr);
  EXPECT_EQ(main["untracked"], 1);
}

}  // namespace
