// git's porcelain worktree list read from text.
#include <gtest/gtest.h>

#include <optional>

#include "git/worktree.h"

namespace {

using std::string_literals::operator""s;
using git::Worktree;

// git's NUL-separated list (`--porcelain -z`): every field ends with a NUL, every record
// with one more.
TEST(ParseWorktrees, Cases) {
  // Each row is one whole run of the parser: the text fed in and the list expected back.
  struct Case {
    const char* name;
    // A std::string, because the text holds NULs: built from a plain char pointer it would end at
    // the first one. The s suffix on the rows keeps the full length, and covers all adjacent
    // pieces of a literal.
    std::string output;
    // Rows give path, branch and commit, then bare, locked and the lock reason; trailing values
    // left out keep their defaults.
    std::vector<Worktree> want;
  };
  // Only an empty field closes a record, and only once a path was read. So "worktree /a", "branch
  // refs/heads/a", "worktree /b", "HEAD 2" is one entry: /b replaces /a while branch a stays. When
  // adding rows, don't let a digit from 0 to 7 follow \0 directly, as it would join the octal
  // escape.
  const Case cases[] = {
      {"empty output", "", {}},
      {"only empty fields", "\0\0"s, {}},
      {"main and a session",
       "worktree /src/proj\0HEAD 1111\0branch refs/heads/main\0\0"
       "worktree /h/.tandrel/worktrees/proj/login\0HEAD 2222\0branch refs/heads/feature/login\0\0"s,
       {{"/src/proj", "main", "1111"}, {"/h/.tandrel/worktrees/proj/login", "feature/login", "2222"}}},
      {"no closing empty field keeps the last record", "worktree /a\0HEAD 1\0branch refs/heads/x\0"s,
       {{"/a", "x", "1"}}},
      {"no closing NUL at all keeps the last record", "worktree /a\0HEAD 1\0branch refs/heads/x"s,
       {{"/a", "x", "1"}}},
      {"detached entry has a commit and no branch",
       "worktree /a\0HEAD 1\0detached\0\0worktree /b\0HEAD 2\0branch refs/heads/b\0locked\0prunable gone\0\0"s,
       {{"/a", "", "1"}, {"/b", "b", "2", false, true}}},
      {"bare entry", "worktree /srv/proj.git\0bare\0\0worktree /w\0HEAD 3\0branch refs/heads/w\0\0"s,
       {{"/srv/proj.git", "", "", true}, {"/w", "w", "3"}}},
      {"branch field with nothing after refs/heads/ is ignored", "worktree /a\0branch refs/heads/\0\0"s,
       {{"/a", "", ""}}},
      {"branch outside refs/heads is ignored", "worktree /a\0branch refs/remotes/origin/x\0\0"s, {{"/a", "", ""}}},
      {"a folder name is taken exactly: line breaks, carriage returns, blanks at the ends",
       "worktree /src/pro\nj\r \0HEAD 1\0branch refs/heads/main\0\0"
       "worktree  /h/.tandrel/worktrees/pro\nj/x\n\0HEAD 2\0branch refs/heads/feature/x\0\0"s,
       {{"/src/pro\nj\r ", "main", "1"}, {" /h/.tandrel/worktrees/pro\nj/x\n", "feature/x", "2"}}},
      {"a lock reason over two lines is one field",
       "worktree /a\0HEAD 1\0detached\0locked why\nworktree /b\0\0"s, {{"/a", "", "1", false, true, "why\nworktree /b"}}},
      {"a lock with git's reason while it adds the worktree",
       "worktree /a\0HEAD 1\0branch refs/heads/a\0locked initializing\0\0"s,
       {{"/a", "a", "1", false, true, "initializing"}}},
      {"a worktree field does not close the record before it",
       "worktree /a\0branch refs/heads/a\0worktree /b\0HEAD 2\0"s,
       {{"/b", "a", "2"}}},
      {"an empty field before any worktree field keeps what was read",
       "HEAD 9\0branch refs/heads/x\0\0worktree /a\0\0"s,
       {{"/a", "x", "9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(git::ParseWorktrees(c.output), c.want);
  }
}

// The list keeps its text: the entries stay valid wherever the list is moved.
TEST(WorktreeList, EntriesLiveAsLongAsTheList) {
  // Declared outside the block so that it outlives the list it is moved from.
  std::optional<git::WorktreeList> kept;
  {
    git::WorktreeList list("worktree /a\0HEAD 1\0branch refs/heads/a\0\0"s);
    // The source list is destroyed right after this, so entries still referring to it would dangle
    // when read below.
    kept.emplace(std::move(list));
  }
  // An assertion that stops the test, since the next line indexes entry 0.
  ASSERT_EQ(kept->Entries().size(), 1u);
  EXPECT_EQ(kept->Entries()[0], (Worktree{"/a", "a", "1"}));
}

}  // namespace
