// Writing into the shell wrapper's handoff file only when it is the file the wrapper
// made, and the path checks that decide whether the shell stood in a removed folder.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/env.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(WriteIntoOwnEmptyFile, WritesOnlyIntoAnEmptyRegularFileOfOurs) {
  TempDir dir;
  WriteFile(dir / "victim", "precious\n");
  struct Case {
    const char* name;
    // Called with the path before the write, to put there whatever the case needs.
    std::function<void(const std::string& path)> make;  // nothing: the path stays free
    // Only a part of the message is given, because the full one also carries a path that differs
    // with each temporary folder.
    std::string refusal;                               // empty: the write succeeds
  };
  // Order matters: the position of a row gives its file name, and the checks after the loop name
  // handoff-2 and handoff-7. The refusals in the system's words are those of Linux for ELOOP,
  // EISDIR and ENXIO. A pipe gives ENXIO only when opened for writing without blocking; a blocking
  // open would wait for a reader and hang the test.
  const Case cases[] = {
      {"empty file", [](const std::string& p) { WriteFile(p, ""); }, ""},
      {"missing", nullptr, "No such file or directory"},
      {"link to an empty file",
       [&](const std::string& p) {
         // The target is itself an empty regular file, so the link is the only ground for refusal.
         WriteFile(dir / "empty-target", "");
         fs::create_symlink(dir / "empty-target", p);
       },
       "Too many levels of symbolic links"},
      {"link to a file with content", [&](const std::string& p) { fs::create_symlink(dir / "victim", p); },
       "Too many levels of symbolic links"},
      {"folder", [](const std::string& p) { fs::create_directory(p); }, "Is a directory"},
      {"pipe without a reader", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "No such device or address"},
      {"file with content", [](const std::string& p) { WriteFile(p, "x"); }, "not empty"},
      {"second name of a file",
       [&](const std::string& p) {
         // Also empty and regular, so the link count of two is all that tells it from the file
         // that is accepted.
         WriteFile(dir / "linked", "");
         fs::create_hard_link(dir / "linked", p);
       },
       "has other names (hard links)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting starts at 1: "empty file" writes handoff-1, "missing" tries handoff-2, "file with
    // content" is handoff-7.
    std::string path = dir / ("handoff-" + std::to_string(++n));
    // A nullptr row makes an empty std::function, and calling that would throw.
    if (c.make) c.make(path);
    // The text has a line break inside and one at its end; both must arrive unchanged.
    errors::Status st = platform::WriteIntoOwnEmptyFile(path, "/a folder/\nwith a line break\n");
    if (c.refusal.empty()) {
      ASSERT_TRUE(st.ok()) << st.error().Message();
      EXPECT_EQ(ReadFile(path), "/a folder/\nwith a line break\n");
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_NE(st.error().Message().find(c.refusal), std::string::npos) << st.error().Message();
    }
  }
  // Nothing was created, and nothing behind a refusal changed.
  EXPECT_FALSE(fs::exists(dir / "handoff-2"));
  // Reached through the link handoff-4.
  EXPECT_EQ(ReadFile(dir / "victim"), "precious\n");
  // Reached through the link handoff-3. The target was empty before, so any byte here would mean
  // the link was followed.
  EXPECT_EQ(ReadFile(dir / "empty-target"), "");
  EXPECT_EQ(ReadFile(dir / "handoff-7"), "x");
  EXPECT_EQ(ReadFile(dir / "linked"), "");
}

TEST(WriteIntoOwnEmptyFile, RefusesAnotherUsersFile) {
  // Changing a file's owner takes root, so for other users the test is skipped rather than failed.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  TempDir dir;
  std::string path = dir / "theirs";
  // Mode 0666, and root passing permission checks anyway, leave the owner as the only reason to
  // refuse.
  WriteFile(path, "", 0666);
  // Any id but 0 would do, as the test runs with effective user 0 here.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  errors::Status st = platform::WriteIntoOwnEmptyFile(path, "/x");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), path + ": not owned by this user");
  EXPECT_EQ(ReadFile(path), "");
}

TEST(PathIsWithin, WholeElementsOnly) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
  };
  // Plain prefix matching would fail here: "/a/bc" starts with "/a/b" but is a sibling. Dots and
  // doubled slashes are resolved first, so "/a/b/../c" counts as "/a/c" and lies outside, while
  // "/a//b/./c" lies inside. A folder is within itself, and the root contains every absolute path.
  const Case cases[] = {
      {"/a/b", "/a/b", true},     {"/a/b/c/d", "/a/b", true}, {"/a/bc", "/a/b", false},
      {"/a", "/a/b", false},      {"/a/b/", "/a/b", true},    {"/a//b/./c", "/a/b/", true},
      {"/a/b/../c", "/a/b", false}, {"/x", "/", true},        {"/", "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
    EXPECT_EQ(platform::PathIsWithin(c.path, c.folder), c.within);
  }
}

TEST(RealPath, ResolvesLinks) {
  TempDir dir;
  fs::create_directories(dir / "real/sub");
  fs::create_directory_symlink(dir / "real", dir / "link");
  // The link is followed before ".." is applied: link/sub is real/sub, and its parent is real.
  errors::Result<std::string> resolved = platform::RealPath(dir / "link/sub/..");
  ASSERT_TRUE(resolved.ok()) << resolved.error().Message();
  // An exact comparison, which holds only if the temporary folder's own path has no links in it.
  EXPECT_EQ(*resolved, dir / "real");
  EXPECT_FALSE(platform::RealPath(dir / "missing").ok());
}

// Every name in the folder, whatever it holds; nothing of "." and "..".
TEST(FolderEntries, NamesEveryEntryOnce) {
  TempDir dir;
  std::filesystem::create_directories(dir / "sub/deeper");
  WriteFile(dir / "a file", "");
  WriteFile(dir / ".hidden", "");
  errors::Result<std::vector<std::string>> names = platform::FolderEntries(dir.path());
  ASSERT_TRUE(names.ok()) << names.error().Message();
  // The system lists a folder in no fixed order, so the names are sorted before comparing.
  std::sort(names->begin(), names->end());
  // "deeper" is absent because only direct entries are named, not those of subfolders.
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a file", "sub"}));
  // An empty folder is a success with no names, unlike the missing one below, which is an error.
  EXPECT_EQ(platform::FolderEntries(dir / "sub/deeper").value(), std::vector<std::string>{});
  EXPECT_FALSE(platform::FolderEntries(dir / "missing").ok());
}

}  // namespace
