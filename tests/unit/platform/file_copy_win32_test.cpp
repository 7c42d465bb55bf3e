// Copying single entries on Windows: CopyFileExW's copy keeps the bytes and the
// read-only attribute, and never replaces what is there.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_copy.h"
#include "support/harness.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs the platform file calls on real entries in a temporary folder, one per case. The first case
// copies one source three times; the second inspects entries, makes a folder and reads with a size
// limit. Later steps reuse entries made earlier, so order matters.
TEST(CopyFileNewWindows, KeepsBytesAndNeverReplaces) {
  TempDir dir;
  std::string data(200000, 'x');
  // The distinct ending makes a copy cut short anywhere in the 200003 bytes compare unequal.
  data += "end";
  WriteFile(dir / "src", data);
  ASSERT_TRUE(platform::CopyFileNew(dir / "src", dir / "dst").ok());
  EXPECT_EQ(ReadFile(dir / "dst"), data);

  WriteFile(dir / "there", "kept");
  EXPECT_FALSE(platform::CopyFileNew(dir / "src", dir / "there").ok());
  // A refused copy must also leave the target's content alone, not truncate it before failing.
  EXPECT_EQ(ReadFile(dir / "there"), "kept");

  ASSERT_TRUE(::SetFileAttributesA((dir / "src").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(platform::CopyFileNew(dir / "src", dir / "read-only").ok());
  // The read-only attribute shows up as mode 0444, with no write bits.
  EXPECT_EQ(platform::LookAt(dir / "read-only").mode, 0444u);
  ::SetFileAttributesA((dir / "src").c_str(), FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesA((dir / "read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(LookAtWindows, FilesAndFolders) {
  TempDir dir;
  WriteFile(dir / "file", "12345");
  std::filesystem::create_directory(dir / "folder");
  using Type = platform::EntryFacts::Type;
  platform::EntryFacts file = platform::LookAt(dir / "file");
  EXPECT_EQ(file.type, Type::File);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(platform::LookAt(dir / "folder").type, Type::Folder);
  EXPECT_EQ(platform::LookAt(dir / "missing").type, Type::None);

  EXPECT_TRUE(platform::MakeFolderNew(dir / "made", 0755).ok());
  // A folder already there counts as failure, not success.
  EXPECT_FALSE(platform::MakeFolderNew(dir / "made", 0755).ok());
  auto read = platform::ReadRegularFileNoFollow(dir / "file", 100);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "12345");
  EXPECT_FALSE(platform::ReadRegularFileNoFollow(dir / "folder", 100).ok());
  // Five bytes exceed the limit of 4, so the read fails instead of returning "1234".
  EXPECT_FALSE(platform::ReadRegularFileNoFollow(dir / "file", 4).ok());
}

}  // namespace
