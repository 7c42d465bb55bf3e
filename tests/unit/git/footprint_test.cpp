// What a rebase touches: git's log and ref texts read as values, what HEAD tracks told
// from the order of the changes, and the clean-up after an abort on a real folder.
#include "git/footprint.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "git/branch.h"
#include "support/harness.h"

namespace {

using git::TreeChange;

// The fields, each ended by a NUL as git's -z output ends them.
std::string nulEnded(std::initializer_list<std::string_view> fields) {
  std::string out;
  for (std::string_view f : fields) {
    out += f;
    out += '\0';
  }
  return out;
}

// Three commits, newest first: the newest removes a file and adds one whose name holds a
// line break; an empty commit; the oldest adds the file the newest removes.
const std::string kLinearLog =
    nulEnded({"\x01p2", "\nD", "local.env", "A", "two\nlines", "\x01p1", "\x01p0", "\nA", "local.env"});

TEST(Footprint, ReadsTheLogOfTheReplayedCommits) {
  bool linear = false;
  std::vector<TreeChange> changes = git::ParseLogNameStatus(kLinearLog, linear);
  EXPECT_TRUE(linear);
  EXPECT_EQ(changes, (std::vector<TreeChange>{{'D', "local.env"}, {'A', "two\nlines"}, {'A', "local.env"}}));

  // A merge names two parents.
  git::ParseLogNameStatus(nulEnded({"\x01p1 p2", "\x01p0", "\nM", "a"}), linear);
  EXPECT_FALSE(linear);
}

TEST(Footprint, TellsWhatHeadTracks) {
  struct Case {
    const char* name;
    std::vector<TreeChange> endTrees, replayed;
    bool linear;
    std::set<std::string> tracked;
    std::map<std::string, bool> want;
  };
  const Case cases[] = {
      // Added and removed again by the replayed commits: HEAD has no such file.
      {"added then removed", {}, {{'D', "local.env"}, {'A', "local.env"}}, true, {}, {{"local.env", false}}},
      {"changed last", {}, {{'M', "a"}, {'D', "a"}}, true, {}, {{"a", true}}},
      // The end trees know exactly, whatever the commits say.
      {"end trees first", {{'A', "new"}, {'D', "old"}}, {{'M', "new"}, {'D', "old"}}, true, {},
       {{"new", false}, {"old", true}}},
      // Merges among the commits: the index tells.
      {"merges", {}, {{'D', "kept"}, {'M', "gone"}}, false, {"kept"}, {{"kept", true}, {"gone", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    git::RebaseFootprint got = git::MakeFootprint(c.endTrees, c.replayed, c.linear, &c.tracked);
    EXPECT_EQ(got.Paths, c.want);
  }
}

TEST(Footprint, ReadsRefs) {
  std::string line1 = nulEnded({"refs/remotes/origin/HEAD", "refs/remotes/origin/trunk"});
  std::string line2 = nulEnded({"refs/heads/topic", ""}) + "refs/remotes/origin/topic";
  std::map<std::string, git::RefInfo> refs = git::ParseRefs(line1 + "\n" + line2 + "\n");
  EXPECT_EQ(refs, (std::map<std::string, git::RefInfo>{{"refs/remotes/origin/HEAD", {"refs/remotes/origin/trunk", ""}},
                                                       {"refs/heads/topic", {"", "refs/remotes/origin/topic"}}}));
}

// After an abort only what the rebase wrote goes: never a file or folder that was there.
TEST(Footprint, RemovesOnlyWhatTheRebaseWrote) {
  testing_support::TempDir root;
  namespace fs = std::filesystem;
  git::RebaseFootprint footprint;
  footprint.Paths = {{"new.txt", false},         {"fresh/deep/file", false}, {"shared/new", false},
                     {"tracked.txt", true},      {"user.txt", false}};
  testing_support::WriteFile(root / "tracked.txt", "tracked\n");
  testing_support::WriteFile(root / "user.txt", "the user's, from before\n");
  fs::create_directories(root / "shared");
  std::set<std::string> before = git::ExistingUntracked(root.path(), footprint);
  EXPECT_EQ(before, (std::set<std::string>{"shared", "user.txt"}));

  // What the stopped rebase left, and a file of the user's in a folder it made.
  testing_support::WriteFile(root / "new.txt", "written\n");
  testing_support::WriteFile(root / "fresh/deep/file", "written\n");
  testing_support::WriteFile(root / "shared/new", "written\n");
  testing_support::WriteFile(root / "fresh/mine.txt", "the user's\n");
  git::RemoveWrittenPaths(root.path(), footprint, before);

  EXPECT_FALSE(fs::exists(root / "new.txt"));
  EXPECT_FALSE(fs::exists(root / "fresh/deep"));
  EXPECT_FALSE(fs::exists(root / "shared/new"));
  EXPECT_TRUE(fs::exists(root / "shared"));
  EXPECT_TRUE(fs::exists(root / "fresh/mine.txt"));
  EXPECT_TRUE(fs::exists(root / "tracked.txt"));
  EXPECT_TRUE(fs::exists(root / "user.txt"));
}

}  // namespace
