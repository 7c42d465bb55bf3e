// Files on Windows: the handoff file is written only when it is an existing, empty,
// regular file of this user's with one name; the real path of a folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/env.h"
#include "platform/files.h"
#include "support/harness.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(WriteIntoOwnEmptyFileWindows, OnlyAnEmptyRegularFileWithOneName) {
  TempDir dir;
  const std::string file = dir / "handoff";
  WriteFile(file, "");
  // The accepted case comes first, and shows that backslashes are written as they are.
  ASSERT_TRUE(platform::WriteIntoOwnEmptyFile(file, "C:\\Users\\u\\.tandrel\\worktrees\\shop\\a").ok());
  EXPECT_EQ(ReadFile(file), "C:\\Users\\u\\.tandrel\\worktrees\\shop\\a");

  struct Case {
    // An empty error means that the write must fail but its message is not compared.
    std::string path, error;
  };
  WriteFile(dir / "full", "keep");
  // Empty on purpose, so that its second name is the only ground for refusal.
  WriteFile(dir / "linked", "");
  // CreateHardLinkA takes the new name first and the existing file second, the reverse of
  // std::filesystem::create_hard_link. Without the link the file would be accepted, so a failure
  // here stops the test.
  ASSERT_TRUE(::CreateHardLinkA((dir / "other-name").c_str(), (dir / "linked").c_str(), nullptr));
  std::filesystem::create_directory(dir / "folder");
  // Unlike the POSIX test, the two full messages are compared exactly, path included.
  const Case cases[] = {
      {dir / "full", dir / "full: not empty"},
      {dir / "linked", dir / "linked: has other names (hard links)"},
      {dir / "folder", ""},  // the system's own refusal to open a folder for writing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    errors::Status st = platform::WriteIntoOwnEmptyFile(c.path, "x");
    ASSERT_FALSE(st.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(st.error().Message(), c.error);
    }
  }
  // A refused write must leave the content alone, so the file must not be truncated on opening
  // before it is checked.
  EXPECT_EQ(ReadFile(dir / "full"), "keep");
  EXPECT_EQ(ReadFile(dir / "linked"), "");
  // Nothing is made where nothing was.
  EXPECT_FALSE(platform::WriteIntoOwnEmptyFile(dir / "missing", "x").ok());
  // Opening must not create the file, even when the call then reports failure.
  EXPECT_FALSE(platform::PathExists(dir / "missing"));
}

TEST(IsRegularFileWindows, FilesOnly) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  EXPECT_TRUE(platform::IsRegularFile(dir / "file"));
  EXPECT_FALSE(platform::IsRegularFile(dir.path()));
  EXPECT_FALSE(platform::IsRegularFile(dir / "missing"));
  // NUL is a device name that can be opened like a file, so being able to open it is not enough to
  // count as a regular file.
  EXPECT_FALSE(platform::IsRegularFile("NUL"));
}

TEST(RealPathWindows, NamesTheFolderAsTheSystemDoes) {
  TempDir dir;
  std::filesystem::create_directories(dir / "a\\b");
  // Resolves step by step: "." stays in a, "b\.." goes in and back out, and the last b gives a\b.
  errors::Result<std::string> real = platform::RealPath(dir / "a\\.\\b\\..\\b");
  ASSERT_TRUE(real.ok()) << real.error().Message();
  // Compared with SamePath and not as text, since the system may spell the same folder differently
  // from the path asked for.
  EXPECT_TRUE(platform::SamePath(*real, dir / "a\\b")) << *real;
  EXPECT_FALSE(platform::RealPath(dir / "missing").ok());
  EXPECT_TRUE(platform::PathIsWithin(*real, dir.path()));
  // Letter case and the kind of slash make no difference: both sides start with the same drive,
  // Users, u and proj.
  EXPECT_TRUE(platform::PathIsWithin("c:/Users/U/proj/sub", "C:\\Users\\u\\proj"));
  // "project" begins with "proj" but is another folder, so whole elements must match.
  EXPECT_FALSE(platform::PathIsWithin("C:\\Users\\u\\project", "C:\\Users\\u\\proj"));
  // A drive root already ends with its separator; requiring a further one after it would reject
  // everything on the drive.
  EXPECT_TRUE(platform::PathIsWithin("C:\\x", "C:\\"));
}

// Every name in the folder, whatever it holds; nothing of "." and "..".
TEST(FolderEntriesWindows, NamesEveryEntryOnce) {
  TempDir dir;
  std::filesystem::create_directories(dir / "sub/deeper");
  WriteFile(dir / "a file", "");
  WriteFile(dir / ".hidden", "");
  errors::Result<std::vector<std::string>> names = platform::FolderEntries(dir.path());
  ASSERT_TRUE(names.ok()) << names.error().Message();
  // Listing order is not promised, so sorting makes the comparison stable.
  std::sort(names->begin(), names->end());
  // The hidden-style name with a leading dot is listed like the others, and "deeper" is not, as
  // subfolders are not entered.
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a file", "sub"}));
  // No entries is a valid result, kept apart from the error for a missing folder.
  EXPECT_EQ(platform::FolderEntries(dir / "sub/deeper").value(), std::vector<std::string>{});
  EXPECT_FALSE(platform::FolderEntries(dir / "missing").ok());
}

}  // namespace
