// The copy of chosen entries from one folder into another: folders made on the way,
// what is there kept, nothing written through a link, and never the copy into itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "session/repo_setup.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(CopyEntries, KeepsWhatIsThereAndNeverCopiesIntoItself) {
  TempDir main, outside;
  fs::create_directories(main / "a/b");
  WriteFile(main / "a/b/new.txt", "new");
  WriteFile(main / "a/b/both.txt", "main's");
  WriteFile(main / "linked/f", "through the link");
  WriteFile(main / "store/other/x", "x");
  // The session inside the main worktree, as when the store lies in it.
  const std::string session = main / "store/s";
  fs::create_directories(session + "/a/b");
  WriteFile(session + "/a/b/both.txt", "the session's");
  fs::create_directory_symlink(outside.path(), session + "/linked");

  session::CopyResult r = session::CopyEntries(main.path(), session, {"a/", "linked/f", "store/"}, {});
  ASSERT_TRUE(r.ok()) << r.error->Message();
  EXPECT_EQ(ReadFile(session + "/a/b/new.txt"), "new");
  EXPECT_EQ(ReadFile(session + "/a/b/both.txt"), "the session's");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(ReadFile(session + "/store/other/x"), "x");
  EXPECT_FALSE(fs::exists(session + "/store/s"));
  EXPECT_EQ(r.Files, 2u);  // new.txt and x
  // What the copy made, folders before what they hold.
  EXPECT_EQ(r.Made, (std::vector<std::string>{session + "/a/b/new.txt", session + "/store", session + "/store/other",
                                              session + "/store/other/x"}));
}

}  // namespace
