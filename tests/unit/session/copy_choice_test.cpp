// Which entries a copy takes from git's two lists of the main worktree: what its rules
// ignore, and what the copy patterns match.
#include <gtest/gtest.h>

#include "session/repo_setup.h"

namespace {

using List = std::vector<std::string>;

TEST(ChooseCopies, TakesWhatBothListsHold) {
  struct Case {
    const char* name;
    List ignored, matched, chosen;
  };
  const Case cases[] = {
      {"a file in both", {".env", "b.log"}, {".env", "notes.txt"}, {".env"}},
      {"matched, not ignored", {"b.log"}, {"draft.env"}, {}},
      {"ignored, not matched", {"b.log"}, {}, {}},
      {"a folder in both", {"node_modules/"}, {"node_modules/"}, {"node_modules/"}},
      {"a matched file in an ignored folder", {"build/"}, {"build/out.bin", "x"}, {"build/out.bin"}},
      {"an ignored file in a matched folder", {"u/a.log", "v.log"}, {"u/"}, {"u/a.log"}},
      {"the deeper folder of the two", {"a/"}, {"a/b/"}, {"a/b/"}},
      // git lists a folder ignored whole and the files in it too; the folder is copied whole.
      {"what lies in a taken folder", {"w/", "w/a.log", "w/b.log"}, {"w/", "w/a.log"}, {"w/"}},
      // Names that sort between a folder and what it holds ("a-b" < "a/" < "a/x" < "a0").
      {"names beside a folder", {"a/", "a-b", "a0"}, {"a/", "a/x", "a-b", "a0"}, {"a-b", "a/", "a0"}},
      {"a folder is not a file of its name", {"a"}, {"a/"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session::ChooseCopies(c.ignored, c.matched), c.chosen) << c.name;
  }
}

}  // namespace
