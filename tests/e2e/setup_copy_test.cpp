// The repository's setup files and the copy of ignored files into a new session: which
// files are copied, the files that stop create and checkout before anything is made,
// --no-setup, and an interrupt during the copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"
#include "support/sessions.h"
#include "support/stop_point.h"
#include "support/worktrees.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::StorePath;
using testing_support::TempDir;
using testing_support::WriteFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct SetupFiles : testing_support::RepoTest {
  SetupFiles() { env.Set("NO_COLOR", "1"); }
  std::string main(const std::string& rel) const { return repo.path() + "/" + rel; }
  void write(const std::string& rel, const std::string& content, int mode = 0644) const {
    fs::create_directories(fs::path(main(rel)).parent_path());
    WriteFile(main(rel), content, mode);
  }
  // Nothing of a session named `slug` was made.
  void expectNothingMade(const std::string& branch, const std::string& slug) const {
    if (!branch.empty()) {
      EXPECT_FALSE(testing_support::HasBranch(repo, branch));
    }
    EXPECT_FALSE(fs::exists(StorePath(env, "proj", slug)));
    EXPECT_EQ(testing_support::ListWorktrees(repo).size(), 1u);
  }
};

// One repository that holds every kind of entry, copied into one new session (and one
// checked out), each entry checked for being there or not.
TEST_F(SetupFiles, CopiesOnlyIgnoredFilesThePatternsName) {
  write(".gitignore", ".env*\nnode_modules/\n*.log\n*.local\nout/\n.secrets/\n");
  write("sub/.gitignore", "*.cache\n!keep.log\n");
  write("tracked.local", "committed\n");
  repo.Git({"add", "-f", "tracked.local"});
  repo.Commit("ignore rules");
  // The branch checked out below has its own .env and a link where main has a folder.
  TempDir outside;
  repo.Git({"switch", "-q", "-c", "topic"});
  write(".env", "from the branch\n");
  fs::create_directory_symlink(outside.path(), main("out"));
  repo.Git({"add", "-f", ".env", "out"});
  repo.Commit("branch files");
  repo.Git({"switch", "-q", "main"});

  write(".tandrel.yaml", "copy:\n  - .env*\n  - node_modules/\n  - \"!.env.production\"\n  - '*.log'\n"
                         "  - '*.cache'\n  - '*.local'\n  - out/\n");
  write(".worktreeinclude", "# the editor's own\n\n.secrets/\n");
  write(".env", "SECRET=1\n");
  write(".env.test", "T=1\n");
  write(".env.production", "P=1\n");
  write("tracked.local", "changed in main\n");
  write("draft.local.txt", "untracked, not ignored\n");
  write("node_modules/pkg/index.js", "js\n");
  write("node_modules/.bin/run", "#!/bin/sh\n", 0755);
  fs::create_directories(main("node_modules/empty"));
  fs::create_symlink("/etc/hostname", main("node_modules/hostname"));
  write("sub/a.cache", "cache\n");
  write("sub/keep.log", "not ignored here\n");
  write("sub/other.log", "ignored\n");
  write(".secrets/key", "k\n");
  write("out/f", "would land outside\n");

  auto r = env.Tandrel({}, repo.path(), "new thing\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // .env, .env.test, index.js, run, hostname, a.cache, other.log, key, out/f
  EXPECT_TRUE(contains(r.out, "📋 Copied 9 files (")) << r.out;
  EXPECT_TRUE(contains(r.out, ") from the main worktree\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "\r")) << r.out;
  const std::string s = StorePath(env, "proj", "new-thing");

  struct Case {
    const char* path;
    const char* content;  // nullptr: not copied
  };
  const Case cases[] = {
      {".env", "SECRET=1\n"},
      {".env.test", "T=1\n"},
      {".env.production", nullptr},     // taken back by "!"
      {"tracked.local", "committed\n"},  // tracked: the branch's own
      {"draft.local.txt", nullptr},     // untracked, not ignored
      {"node_modules/pkg/index.js", "js\n"},
      {"node_modules/.bin/run", "#!/bin/sh\n"},
      {"sub/a.cache", "cache\n"},       // a nested .gitignore
      {"sub/keep.log", nullptr},        // a nested .gitignore takes it back
      {"sub/other.log", "ignored\n"},
      {".secrets/key", "k\n"},          // from .worktreeinclude
      {"out/f", "would land outside\n"},
      {".tandrel.yaml", nullptr},       // untracked, not ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.content == nullptr) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(s + "/" + c.path)));
    } else {
      EXPECT_EQ(ReadFile(s + "/" + c.path), c.content);
    }
  }
  // A folder comes whole: its empty folders, its mode bits, its links as links.
  EXPECT_TRUE(fs::is_directory(s + "/node_modules/empty"));
  EXPECT_EQ(fs::status(s + "/node_modules/.bin/run").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  ASSERT_TRUE(fs::is_symlink(s + "/node_modules/hostname"));
  EXPECT_EQ(fs::read_symlink(s + "/node_modules/hostname"), "/etc/hostname");
  // The copy leaves the session's status as it was: everything it wrote is ignored.
  EXPECT_EQ(repo.Git({"status", "--porcelain"}, s), "");

  // Checked out: what the branch has stays, and nothing goes through its link.
  auto c = env.Tandrel({"checkout", "topic"}, repo.path());
  ASSERT_EQ(c.status, 0) << c.out << c.err;
  const std::string t = StorePath(env, "proj", "topic");
  EXPECT_EQ(ReadFile(t + "/.env"), "from the branch\n");
  EXPECT_EQ(ReadFile(t + "/.env.test"), "T=1\n");
  EXPECT_TRUE(fs::is_symlink(t + "/out"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// Without a .tandrel.yaml, the include file alone names what to copy; a .tandrel.yaml
// without copy patterns copies nothing and prints no copy line.
TEST_F(SetupFiles, EachFileAlone) {
  write(".gitignore", ".env\n");
  repo.Commit("ignore");
  write(".env", "x\n");
  write(".worktreeinclude", ".env\n");
  auto r = env.Tandrel({}, repo.path(), "one\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "📋 Copied 1 file (2 bytes) from the main worktree\n")) << r.out;
  EXPECT_EQ(ReadFile(StorePath(env, "proj", "one") + "/.env"), "x\n");

  fs::remove(main(".worktreeinclude"));
  write(".tandrel.yaml", "setup:\n  - 'true'\n");
  auto two = env.Tandrel({}, repo.path(), "two\n");
  ASSERT_EQ(two.status, 0) << two.out << two.err;
  EXPECT_FALSE(contains(two.out, "📋")) << two.out;
  EXPECT_FALSE(fs::exists(StorePath(env, "proj", "two") + "/.env"));

  // The user's own untracked local file adds its patterns too.
  fs::remove(main(".tandrel.yaml"));
  write(".tandrel.local.yaml", "copy: [.env]\n");
  auto three = env.Tandrel({}, repo.path(), "three\n");
  ASSERT_EQ(three.status, 0) << three.out << three.err;
  EXPECT_EQ(ReadFile(StorePath(env, "proj", "three") + "/.env"), "x\n");
}

// Each bad file stops create and checkout before the branch or the worktree is made,
// with the file's place and the way on without it.
TEST_F(SetupFiles, BadFilesStopBeforeAnythingIsMade) {
  repo.Git({"branch", "topic"});
  struct Case {
    const char* file;
    std::string content;  // empty: made by `make`
    std::string error;    // after "✗ <main>/<file>"
  };
  const std::string big(1024 * 1024 + 1, '#');
  const Case cases[] = {
      {".tandrel.yaml", "copy: [a\n", ":2:1: end of sequence flow not found"},
      {".tandrel.yaml", "copy: .env\n", ":1:7: copy must be a list of texts, not a single value"},
      {".tandrel.yaml", "setup:\n  run: npm ci\n", ":2:3: setup must be a list of texts, not a group"},
      {".tandrel.yaml", "teardown:\n  - [a, b]\n", ":2:5: each entry of teardown must be a text, not a list"},
      {".tandrel.yaml", "- .env\n", ":1:1: the file must be a group of keys (copy, setup, teardown), not a list"},
      {".tandrel.yaml", "copy:\n  - /etc/passwd\n",
       ":2:5: pattern \"/etc/passwd\" is absolute; patterns are relative to the main worktree"},
      {".tandrel.yaml", "copy:\n  - \"!../up\"\n",
       ":2:5: pattern \"!../up\" climbs out with \"..\"; patterns stay inside the main worktree"},
      {".tandrel.yaml", "copy:\n  - a/../../b\n",
       ":2:5: pattern \"a/../../b\" climbs out with \"..\"; patterns stay inside the main worktree"},
      {".tandrel.yaml", big, ": larger than 1 MiB"},
      {".worktreeinclude", "# fine\n.env\n~/.ssh/\n",
       ":3:1: pattern \"~/.ssh/\" is absolute; patterns are relative to the main worktree"},
      {".tandrel.local.yaml", "copy: {a: b}\n", ":1:7: copy must be a list of texts, not a group"},
      {".tandrel.yaml", "link", ": a symbolic link, which is not followed; only a regular file is read"},
      {".tandrel.yaml", "folder", ": not a regular file"},
      {".tandrel.yaml", "fifo", ": not a regular file"},
  };
  TempDir outside;
  WriteFile(outside / "setup.yaml", "copy: [.env]\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.content.substr(0, 40));
    const std::string path = main(c.file);
    if (c.content == "link") {
      fs::create_symlink(outside / "setup.yaml", path);
    } else if (c.content == "folder") {
      fs::create_directory(path);
    } else if (c.content == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else {
      write(c.file, c.content);
    }
    const std::string expected = "✗ " + path + c.error + "\n";
    const std::string tip = "  Tip: fix the file, or go on without the setup files: tandrel ";

    auto created = env.Tandrel({"create"}, repo.path(), "new thing\n");
    EXPECT_EQ(created.status, 1);
    EXPECT_TRUE(contains(created.out, expected + tip + "create --no-setup\n")) << created.out;
    EXPECT_FALSE(contains(created.out, "What are you working on?")) << created.out;
    expectNothingMade("feature/new-thing", "new-thing");

    auto opened = env.Tandrel({"checkout", "topic"}, repo.path());
    EXPECT_TRUE(contains(opened.out, expected + tip + "checkout --no-setup topic\n")) << opened.out;
    expectNothingMade("", "topic");
    fs::remove_all(path);
  }
}

// --no-setup goes on past a bad file, and copies nothing; an unknown key is a warning.
TEST_F(SetupFiles, NoSetupAndUnknownKeys) {
  write(".gitignore", ".env\n");
  repo.Commit("ignore");
  write(".env", "x\n");
  repo.Git({"branch", "topic"});
  write(".tandrel.yaml", "copy: [\n");
  auto created = env.Tandrel({"create", "--no-setup"}, repo.path(), "one\n");
  EXPECT_TRUE(contains(created.out, "✓ Created session: one\n")) << created.out;
  EXPECT_FALSE(fs::exists(StorePath(env, "proj", "one") + "/.env"));
  auto opened = env.Tandrel({"checkout", "--no-setup", "topic"}, repo.path());
  EXPECT_TRUE(contains(opened.out, "✓ Checked out session: topic\n")) << opened.out;
  EXPECT_FALSE(contains(opened.out, "📋")) << opened.out;

  write(".tandrel.yaml", "copy: [.env]\ncopies: [x]\n");
  auto warned = env.Tandrel({"create"}, repo.path(), "two\n");
  EXPECT_EQ(warned.err, "⚠️  " + main(".tandrel.yaml") + ":2:1: unknown key \"copies\", ignored\n");
  EXPECT_TRUE(contains(warned.out, "📋 Copied 1 file (2 bytes) from the main worktree\n")) << warned.out;
}

struct Interrupt {
  const char* name;
  int signal;
  bool typed;  // ctrl-c typed at the terminal, else the signal sent to the program alone
};
const Interrupt kInterrupts[] = {{"CtrlC", SIGINT, true}, {"Term", SIGTERM, false}, {"Hangup", SIGHUP, false}};

class InterruptedCopy : public testing::TestWithParam<Interrupt> {};

// While git matches the copy patterns, before a file is copied: create takes back the
// branch and the worktree, checkout the worktree (its branch was there before).
TEST_P(InterruptedCopy, TakesBackTheSession) {
  const Interrupt& how = GetParam();
  for (bool checkout : {false, true}) {
    SCOPED_TRACE(checkout ? "checkout" : "create");
    testing_support::RepoSetup s;
    s.repo.Write(".gitignore", ".env\n");
    s.repo.Commit("ignore");
    s.repo.Git({"branch", "topic"});
    s.repo.Write(".env", "x\n");
    s.repo.Write(".tandrel.yaml", "copy: [.env]\n");
    TempDir bin;
    testing_support::StopPoint stop;
    testing_support::StopGitAt(s.env, "ls-files --others --ignored --directory", stop, bin);

    std::vector<std::string> argv = {testing_support::TandrelBin()};
    if (checkout) argv.insert(argv.end(), {"checkout", "topic"});
    testing_support::PtyProcess p(s.env, argv, s.repo.path());
    if (!checkout) {
      ASSERT_TRUE(p.WaitFor("What are you working on? "));
      p.Write("Add login\n");
    }
    ASSERT_TRUE(stop.WaitReached());
    const std::string slug = checkout ? "topic" : "add-login";
    ASSERT_TRUE(fs::exists(StorePath(s.env, "proj", slug)));
    if (how.typed) {
      p.Write("\x03");
      ASSERT_TRUE(p.WaitFor("^C")) << p.Output();
    } else {
      ::kill(p.Pid(), how.signal);
    }
    stop.Release();

    EXPECT_EQ(p.Wait(), 128 + how.signal);
    EXPECT_TRUE(contains(p.Output(), "✗ interrupted, nothing was created")) << p.Output();
    EXPECT_FALSE(contains(p.Output(), "📋")) << p.Output();
    EXPECT_FALSE(contains(p.Output(), "cd ")) << p.Output();
    EXPECT_FALSE(fs::exists(StorePath(s.env, "proj", slug)));
    EXPECT_EQ(testing_support::ListWorktrees(s.repo).size(), 1u);
    EXPECT_EQ(testing_support::HasBranch(s.repo, "feature/add-login"), false);
    EXPECT_TRUE(testing_support::HasBranch(s.repo, "topic"));
  }
}

std::string interruptName(const testing::TestParamInfo<Interrupt>& param) { return param.param.name; }
INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptedCopy, testing::ValuesIn(kInterrupts), interruptName);

}  // namespace
