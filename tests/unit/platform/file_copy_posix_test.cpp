// Copying single entries on POSIX: the bytes, mode bits and times of a file, links as
// links, nothing ever replaced, and reading that never follows a link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_copy.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(CopyFileNew, KeepsBytesModeAndTimes) {
  TempDir dir;
  // Bigger than one buffer of the plain copy, and not a multiple of it.
  std::string data;
  for (int i = 0; data.size() < 300000; ++i) data += std::to_string(i) + ",";
  WriteFile(dir / "src", data, 0751);
  struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "src").c_str(), times, 0), 0);
  mode_t old = ::umask(077);
  errors::Status copied = platform::CopyFileNew(dir / "src", dir / "dst");
  ::umask(old);
  ASSERT_TRUE(copied.ok()) << copied.error().Message();
  EXPECT_EQ(ReadFile(dir / "dst"), data);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "dst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);

  WriteFile(dir / "empty", "");
  ASSERT_TRUE(platform::CopyFileNew(dir / "empty", dir / "empty-copy").ok());
  EXPECT_EQ(ReadFile(dir / "empty-copy"), "");
}

TEST(CopyFileNew, NeverReplacesNorFollows) {
  TempDir dir;
  WriteFile(dir / "src", "new");
  WriteFile(dir / "there", "kept");
  fs::create_symlink(dir / "elsewhere", dir / "dangling");
  fs::create_symlink(dir / "src", dir / "link");
  EXPECT_FALSE(platform::CopyFileNew(dir / "src", dir / "there").ok());
  EXPECT_EQ(ReadFile(dir / "there"), "kept");
  // A link at the target is not written through, even one to nothing.
  EXPECT_FALSE(platform::CopyFileNew(dir / "src", dir / "dangling").ok());
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  // A link as the source is not a file to copy.
  EXPECT_FALSE(platform::CopyFileNew(dir / "link", dir / "copy").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "copy")));
}

TEST(CopyLinkNew, TheTargetAsWritten) {
  TempDir dir;
  fs::create_symlink("../nowhere/at all", dir / "link");
  ASSERT_TRUE(platform::CopyLinkNew(dir / "link", dir / "copy").ok());
  EXPECT_EQ(fs::read_symlink(dir / "copy"), "../nowhere/at all");
  WriteFile(dir / "there", "kept");
  EXPECT_FALSE(platform::CopyLinkNew(dir / "link", dir / "there").ok());
  EXPECT_EQ(ReadFile(dir / "there"), "kept");
}

TEST(LookAt, NeverFollowsALink) {
  TempDir dir;
  WriteFile(dir / "file", "12345", 0640);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "folder", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  using Type = platform::EntryFacts::Type;
  platform::EntryFacts file = platform::LookAt(dir / "file");
  EXPECT_EQ(file.type, Type::File);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.mode, 0640u);
  EXPECT_EQ(platform::LookAt(dir / "folder").type, Type::Folder);
  EXPECT_EQ(platform::LookAt(dir / "link").type, Type::Link);
  EXPECT_EQ(platform::LookAt(dir / "fifo").type, Type::Other);
  EXPECT_EQ(platform::LookAt(dir / "missing").type, Type::None);
  EXPECT_EQ(platform::LookAt(dir / "file/under").type, Type::None);
}

TEST(ReadRegularFileNoFollow, OnlyARegularFileWithinTheLimit) {
  TempDir dir;
  WriteFile(dir / "file", "copy: []\n");
  fs::create_symlink(dir / "file", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  auto read = platform::ReadRegularFileNoFollow(dir / "file", 100);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "copy: []\n");
  // The pipe has no writer: refused without waiting for one.
  for (const char* name : {"link", "fifo"}) {
    auto refused = platform::ReadRegularFileNoFollow(dir / name, 100);
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error().Message(), "read " + (dir / name) + ": not a regular file");
  }
  EXPECT_FALSE(platform::ReadRegularFileNoFollow(dir / "file", 4).ok());
}

}  // namespace
