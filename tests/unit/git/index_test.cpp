// The index entries read from git's "ls-files -s -v -z": submodules and marked files.
#include <gtest/gtest.h>

#include "git/index.h"

namespace {

using std::string_literals::operator""s;
using git::IndexEntries;

TEST(ParseIndexEntries, Cases) {
  struct Case {
    const char* name;
    std::string output;
    IndexEntries want;
  };
  // The s suffix keeps the NULs inside each literal; a plain char pointer would end at the first
  // one. Expected values list the submodule paths, then the marked files as path, skip-worktree,
  // assume-unchanged: tag S gives true, false, tag h gives false, true, and tag s gives both.
  const Case cases[] = {
      {"plain files say nothing", "H 100644 aaaa 0\ta.txt\0H 100755 bbbb 0\tbin/run\0"s, {}},
      {"skip-worktree, assume-unchanged, both",
       "S 100644 aaaa 0\tsparse.txt\0h 100644 bbbb 0\tassumed.txt\0s 100644 cccc 0\tboth.txt\0"s,
       {{}, {{"sparse.txt", true, false}, {"assumed.txt", false, true}, {"both.txt", true, true}}}},
      {"a gitlink is a submodule, whatever its tag", "H 160000 aaaa 0\tlib\0S 160000 bbbb 0\tvendor/x\0"s,
       {{"lib", "vendor/x"}, {}}},
      {"a conflicted submodule is one", "M 160000 aaaa 1\tlib\0M 160000 bbbb 2\tlib\0M 160000 cccc 3\tlib\0"s,
       {{"lib"}, {}}},
      {"a path is taken exactly: blanks, a tab, a line break", "h 100644 aaaa 0\t a\tb\nc \0"s,
       {{}, {{" a\tb\nc ", false, true}}}},
      {"an entry without a path is passed over", "H 100644 aaaa 0\0h 100644 bbbb 0\tx\0"s, {{}, {{"x", false, true}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three stages of a conflicted submodule must come out as one "lib", not three.
    EXPECT_EQ(git::ParseIndexEntries(c.output), c.want);
  }
}

}  // namespace
