// Interrupts at random moments of create, cleanup, rebase and fanout: ctrl-c typed at the
// terminal, a request to end or an interrupt sent to the program alone, a hang-up sent to
// the terminal's whole group, now and then twice. The moments come from a fixed seed, so
// a run that fails once fails again (TANDREL_INTERRUPT_SEED explores another seed). After
// each run git's objects are sound, its worktree list and the store agree, no git command
// waits halfway, and no work is lost: every edit and every commit is still in a folder,
// on a branch, in a stash, or in a commit the output named.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/stop_point.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyProcess;
using testing_support::StopPoint;
using testing_support::TandrelBin;
using testing_support::TempDir;

constexpr std::uint32_t kSeed = 18141619;
constexpr int kRunsPerScenario = 7;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A piece of the user's work: a text that must stay findable somewhere.
struct Work {
  std::string token;
  std::string what;
};

// A fresh repository and the work in it, made by a scenario before its run.
struct World : testing_support::RepoSetup {
  std::vector<Work> work;

  World() {
    env.Set("NO_COLOR", "1");
    // Enough files that git's checkouts and deletions take a while to interrupt.
    for (int i = 0; i < 100; ++i) repo.Write("bulk/" + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    repo.Commit("many files");
  }
  // Uncommitted work in `dir`: an edit of a tracked file and a new file.
  void Edit(const std::string& dir, const std::string& name) {
    const std::string edit = "an edit of README.md in " + name;
    const std::string added = "a new file in " + name;
    repo.Write("README.md", "hello\n" + edit + "\n", dir);
    repo.Write("new-" + name + ".txt", added + "\n", dir);
    work.push_back({edit, edit});
    work.push_back({added, added});
  }
  // A commit in `dir` of a file no other branch has, so that no rebase conflicts.
  void CommitWork(const std::string& dir, const std::string& name) {
    const std::string token = "a commit in " + name;
    repo.Write("commit-" + name + ".txt", token + "\n", dir);
    repo.Commit("work in " + name, dir);
    work.push_back({token, token});
  }
};

struct Scenario {
  const char* name;
  std::vector<std::string> args;
  std::string input;  // typed at once, before the program asks
  std::function<void(World&)> setUp;
};

const Scenario kScenarios[] = {
    {"Create", {}, "loop work\n", [](World& w) { w.Edit(w.repo.path(), "main"); }},
    {"Cleanup",
     {"cleanup", "alpha"},
     "y\n",
     [](World& w) {
       std::string alpha = w.NewSession("alpha");
       w.CommitWork(alpha, "alpha");
       w.Edit(alpha, "alpha");
     }},
    {"CleanupAll",
     {"cleanup", "--all"},
     "\ny\n",
     [](World& w) {
       for (const char* name : {"alpha", "beta"}) {
         std::string path = w.NewSession(name);
         w.CommitWork(path, name);
         w.Edit(path, name);
       }
     }},
    {"Rebase",
     {"rebase", "feature/topic"},
     "",
     [](World& w) {
       w.CommitWork(w.NewSession("topic"), "topic");
       w.CommitWork(w.repo.path(), "main");
     }},
    {"CommitAndRebase",
     {"rebase", "feature/topic"},
     "loop commit\n",
     [](World& w) {
       w.Edit(w.NewSession("topic"), "topic");
       w.CommitWork(w.repo.path(), "main");
     }},
    {"Fanout",
     {"fanout"},
     "yes\n",
     [](World& w) {
       for (const char* name : {"alpha", "beta"}) w.CommitWork(w.NewSession(name), name);
       w.CommitWork(w.repo.path(), "main");
     }},
};

enum class To { Terminal, Program, Group };
struct Way {
  const char* name;
  int signal;
  To to;
};
const Way kWays[] = {{"ctrl-c typed", SIGINT, To::Terminal},
                     {"SIGTERM to the program", SIGTERM, To::Program},
                     {"SIGHUP to the terminal's group", SIGHUP, To::Group},
                     {"SIGINT to the program", SIGINT, To::Program}};

// When and how a run is interrupted.
struct Moment {
  int gitRun = 0;  // the git run, counted from 1, that is let start before the interrupt; 0: none
  int delayMs = 0;
  const Way* way = nullptr;
  bool twice = false;

  std::string Describe() const {
    if (gitRun == 0) return "no interrupt";
    return std::string(way->name) + " " + std::to_string(delayMs) + " ms after git run " + std::to_string(gitRun) +
           " started" + (twice ? ", twice" : "");
  }
};

void send(PtyProcess& p, const Way& way) {
  switch (way.to) {
    case To::Terminal:
      p.Write("\x03");
      break;
    case To::Program:
      ::kill(p.Pid(), way.signal);
      break;
    case To::Group:
      // The program leads the terminal's session: its group is its own id.
      ::kill(-p.Pid(), way.signal);
      break;
  }
}

// A "git" first on PATH that, while the file <counts>/armed is there, numbers its runs
// (each takes the first number whose folder it can make, so runs side by side get
// their own), notes its arguments there, and waits at `stop` in run `stopAt`.
void putCountingGit(testing_support::TestEnv& env, const TempDir& bin, const TempDir& counts, const StopPoint& stop,
                    int stopAt) {
  const std::string realGit = platform::LookPath("git");
  const std::string dir = "'" + counts.path() + "'";
  testing_support::WriteFile(bin / "git",
                             "#!/bin/sh\n"
                             "if [ -e " + dir + "/armed ]; then\n"
                             "  n=1\n"
                             "  while ! mkdir " + dir + "/run.$n 2>/dev/null; do n=$((n+1)); done\n"
                             "  printf '%s\\n' \"$*\" > " + dir + "/run.$n/args\n"
                             "  if [ \"$n\" = " + std::to_string(stopAt) + " ]; then\n" +
                                 stop.Script() +
                                 "  fi\n"
                                 "fi\n"
                                 "exec '" + realGit + "' \"$@\"\n",
                             0755);
  env.PrependPath(bin.path());
}

// The text of the regular files below `dir`, .git left out.
void collectFiles(const fs::path& dir, std::string& into) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) into += testing_support::ReadFile(it->path().string());
  }
}

struct Listed {
  std::string path;
  std::vector<std::string> marks;  // the record's other lines: "locked", "prunable ..."
};

std::vector<Listed> listWorktrees(const World& w) {
  std::vector<Listed> out;
  std::istringstream in(w.repo.Git({"worktree", "list", "--porcelain"}));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("worktree ")) {
      out.push_back({line.substr(9), {}});
    } else if ((line.starts_with("locked") || line.starts_with("prunable")) && !out.empty()) {
      out.back().marks.push_back(line);
    }
  }
  return out;
}

// Everything the checks ask after a run.
void checkAfterRun(const World& w, const std::string& output) {
  const std::string main = w.repo.path();
  testing_support::RunResult fsck = w.env.Run({"git", "fsck", "--no-dangling", "--no-progress"}, main);
  EXPECT_EQ(fsck.status, 0) << fsck.out << fsck.err;
  for (const char* bad : {"error", "missing", "broken", "corrupt"}) {
    EXPECT_FALSE(contains(fsck.out + fsck.err, bad)) << fsck.out << fsck.err;
  }

  // git's worktree list and the store agree: each linked worktree is whole, each
  // folder of the store is listed.
  const std::vector<Listed> worktrees = listWorktrees(w);
  std::set<std::string> listed;
  for (const Listed& wt : worktrees) {
    listed.insert(wt.path);
    EXPECT_TRUE(wt.marks.empty()) << wt.path << ": " << wt.marks.front();
    if (wt.path != main) {
      EXPECT_TRUE(fs::is_regular_file(wt.path + "/.git")) << wt.path << " has no .git file";
    }
  }
  const std::string store = testing_support::StorePath(w.env, "proj");
  std::error_code ec;
  for (fs::directory_iterator it(store, ec), end; !ec && it != end; it.increment(ec)) {
    EXPECT_TRUE(listed.contains(it->path().string())) << it->path() << " is in the store but not git's list";
  }

  // No git command waits to be finished, and none left its lock.
  for (const Listed& wt : worktrees) {
    if (!fs::exists(wt.path)) continue;
    std::vector<std::string> args = {"rev-parse"};
    for (const char* name : {"rebase-merge", "rebase-apply", "MERGE_HEAD", "CHERRY_PICK_HEAD", "index.lock"}) {
      args.insert(args.end(), {"--git-path", name});
    }
    std::istringstream listedPaths(w.repo.Git(args, wt.path));
    std::vector<fs::path> paths;
    for (std::string path; std::getline(listedPaths, path);) {
      paths.push_back(fs::path(path).is_absolute() ? fs::path(path) : fs::path(wt.path) / path);
    }
    // git itself leaves an empty index.lock when a signal kills it just as it makes the
    // file, before it can take it away again (seen on a busy machine); git's message
    // then says to remove it. Passed over here so that other faults still show.
    const fs::path& indexLock = paths.back();
    const bool gitsOwnLock = fs::is_regular_file(indexLock) && fs::file_size(indexLock) == 0;
    for (const fs::path& full : paths) {
      if (full == indexLock && gitsOwnLock && contains(output, "signal: ")) continue;
      EXPECT_FALSE(fs::exists(full)) << full << " is left in " << wt.path;
    }
  }
  const std::string lock = main + "/.git/tandrel.lock";
  if (fs::exists(lock)) {
    long holder = std::atol(testing_support::ReadFile(lock).c_str());
    EXPECT_FALSE(holder > 0 && ::kill(static_cast<pid_t>(holder), 0) == 0) << "the lock names a running process";
  }

  // No work lost: each piece is in a folder, or in the tree of a branch, a stash entry
  // (its untracked files too) or a commit the output named.
  std::string files;
  for (const Listed& wt : worktrees) collectFiles(wt.path, files);
  std::vector<std::string> revs;
  for (const char* list : {"refs/heads", "refs/stash"}) {
    std::istringstream tips(w.repo.Git({"for-each-ref", "--format=%(objectname)", list}));
    for (std::string tip; std::getline(tips, tip);) revs.push_back(tip);
  }
  std::istringstream stashes(w.repo.Git({"stash", "list", "--format=%H %P"}));
  for (std::string id; stashes >> id;) revs.push_back(id);
  static const std::regex kCommitId("[0-9a-f]{40}");
  for (std::sregex_iterator it(output.begin(), output.end(), kCommitId), end; it != end; ++it) {
    if (w.env.Run({"git", "cat-file", "-e", it->str() + "^{commit}"}, main).status == 0) revs.push_back(it->str());
  }
  for (const Work& piece : w.work) {
    if (contains(files, piece.token)) continue;
    std::vector<std::string> grep = {"git", "grep", "-F", "-l", "-e", piece.token};
    grep.insert(grep.end(), revs.begin(), revs.end());
    testing_support::RunResult found = w.env.Run(grep, main);
    EXPECT_FALSE(found.out.empty()) << "lost: " << piece.what;
  }
}

struct RunOutcome {
  int status = -1;
  std::string output;
  std::vector<std::string> gitRuns;  // the arguments of each git run, in the order numbered
};

// One run of the scenario in a fresh repository, interrupted at `moment`; the checks
// follow it.
RunOutcome runOnce(const Scenario& scenario, const Moment& moment) {
  World w;
  scenario.setUp(w);
  TempDir bin, counts;
  StopPoint stop;
  putCountingGit(w.env, bin, counts, stop, moment.gitRun);
  testing_support::WriteFile(counts / "armed", "");

  std::vector<std::string> argv = {TandrelBin()};
  argv.insert(argv.end(), scenario.args.begin(), scenario.args.end());
  RunOutcome outcome;
  {
    PtyProcess p(w.env, argv, w.repo.path());
    p.Write(scenario.input);
    auto stillRunning = [&] {
      outcome.status = p.Wait(1);
      return outcome.status == -1;
    };
    if (moment.gitRun > 0 && stop.WaitReachedWhile(stillRunning)) {
      stop.Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(moment.delayMs));
      send(p, *moment.way);
      if (moment.twice) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        send(p, *moment.way);
      }
    }
    if (outcome.status == -1) outcome.status = p.Wait(30000);
    outcome.output = p.Output();
  }
  fs::remove(counts / "armed");
  for (int n = 1; fs::exists(counts / ("run." + std::to_string(n))); ++n) {
    outcome.gitRuns.push_back(testing_support::ReadFile(counts / ("run." + std::to_string(n) + "/args")));
  }

  EXPECT_NE(outcome.status, -1) << "the program did not end";
  const std::set<int> endings = {0, 1, 128 + SIGINT, 128 + SIGTERM, 128 + SIGHUP};
  EXPECT_TRUE(endings.contains(outcome.status)) << "status " << outcome.status;
  for (const char* fault : {"Sanitizer", "runtime error:", "terminate called"}) {
    EXPECT_FALSE(contains(outcome.output, fault)) << outcome.output;
  }
  checkAfterRun(w, outcome.output);
  return outcome;
}

// Whether a git run (its arguments) changes the repository, rather than asking about it.
bool changesRepository(const std::string& args) {
  static const char* const kQueries[] = {"rev-parse", "status",     "for-each-ref", "log",          "rev-list",
                                         "diff",      "diff-tree",  "diff-index",   "ls-files",     "cat-file",
                                         "config",    "merge-base", "show-ref",     "worktree list", "branch --show-current",
                                         "stash list"};
  for (const char* query : kQueries) {
    if (args.starts_with(std::string(query) + " ") || args == std::string(query) + "\n") return false;
  }
  return true;
}

std::uint32_t seed() {
  const char* chosen = std::getenv("TANDREL_INTERRUPT_SEED");
  return chosen != nullptr && *chosen != '\0' ? static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 10)) : kSeed;
}

class InterruptLoop : public testing::TestWithParam<size_t> {};

TEST_P(InterruptLoop, NothingIsLostAndNothingLeftHalfway) {
  const Scenario& scenario = kScenarios[GetParam()];
  // Uninterrupted first: the checks hold, and the run tells how many git runs there are.
  RunOutcome plain;
  {
    SCOPED_TRACE("the run without an interrupt");
    plain = runOnce(scenario, Moment{});
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_FALSE(plain.gitRuns.empty());
  }
  if (HasFailure()) return;
  // Most interrupts come while git changes something: that is where one can do harm.
  std::vector<int> changing;
  for (size_t i = 0; i < plain.gitRuns.size(); ++i) {
    if (changesRepository(plain.gitRuns[i])) changing.push_back(static_cast<int>(i) + 1);
  }
  // Modulo, not a distribution: the same moments on every standard library.
  std::mt19937 random(seed() + static_cast<std::uint32_t>(GetParam()) * 7919u);
  for (int run = 1; run <= kRunsPerScenario; ++run) {
    Moment moment;
    const bool anyRun = random() % 4 == 0 || changing.empty();
    moment.gitRun = anyRun ? 1 + static_cast<int>(random() % plain.gitRuns.size())
                           : changing[random() % changing.size()];
    moment.delayMs = static_cast<int>(random() % 40);
    moment.way = &kWays[random() % std::size(kWays)];
    moment.twice = random() % 4 == 0;
    SCOPED_TRACE("seed " + std::to_string(seed()) + ", " + scenario.name + " run " + std::to_string(run) + ": " +
                 moment.Describe());
    RunOutcome outcome = runOnce(scenario, moment);
    if (HasFailure()) {
      const size_t index = static_cast<size_t>(moment.gitRun) - 1;
      ADD_FAILURE() << "git run " << moment.gitRun
                    << " was: git " << (index < outcome.gitRuns.size() ? outcome.gitRuns[index] : "(not reached)\n")
                    << "output of the failed run:\n"
                    << outcome.output;
      return;
    }
  }
}

std::string scenarioName(const testing::TestParamInfo<size_t>& info) { return kScenarios[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Commands, InterruptLoop, testing::Range<size_t>(0, std::size(kScenarios)), scenarioName);

}  // namespace
