// The program's layers, checked on its sources: calls go downwards (cmd -> session ->
// git -> platform), the serving folders (ui, config, utils) reach no layer above them,
// and the leaves (errors, text) include nothing of ours. A file that includes a header
// its folder may not see fails here, naming both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// For each folder of src/ (and main.cpp as "main"), the folders its files may include.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"errors", {"errors"}},
    {"text", {"text"}},
    {"version", {"version", "errors", "text"}},
    {"platform", {"platform", "errors", "text"}},
    {"git", {"git", "platform", "errors", "text"}},
    {"config", {"config", "platform", "errors", "text"}},
    // Shell integration texts and the handoff: no printing (ui), no repository.
    // shell/ is the header of the embedded scripts (src/shell/), made at build time.
    {"utils", {"utils", "shell", "platform", "errors", "text"}},
    // Printing and the selector: nothing of git or of sessions.
    {"ui", {"ui", "platform", "errors", "text"}},
    {"session", {"session", "git", "config", "utils", "platform", "errors", "text"}},
    {"cli", {"cli", "shell", "platform", "errors", "text"}},
    // Commands reach the repository only through the session layer.
    {"cmd", {"cmd", "cli", "session", "config", "ui", "utils", "version", "platform", "errors", "text"}},
    {"main", {"cmd", "platform", "errors"}},
};

// The folder of a header named in an include line with quotes ("git/run.h" is "git");
// empty for a line that is not one.
std::string includedFolder(const std::string& line) {
  size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) return "";
  size_t word = line.find_first_not_of(" \t", hash + 1);
  if (word == std::string::npos || line.compare(word, 7, "include") != 0) return "";
  size_t open = line.find('"', word);
  if (open == std::string::npos) return "";
  size_t slash = line.find('/', open);
  size_t close = line.find('"', open + 1);
  if (slash == std::string::npos || close == std::string::npos || slash > close) return "";
  return line.substr(open + 1, slash - open - 1);
}

TEST(Layering, EveryIncludeGoesDownwards) {
  const fs::path src = fs::path(TANDREL_SOURCE_DIR) / "src";
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const fs::path rel = fs::relative(entry.path(), src);
    const std::string folder = rel.has_parent_path() ? rel.begin()->string() : rel.stem().string();
    SCOPED_TRACE(rel.string());
    auto allowed = kMayInclude.find(folder);
    ASSERT_NE(allowed, kMayInclude.end()) << "a folder the layers do not name: " << folder;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::string included = includedFolder(line);
      if (included.empty()) continue;
      EXPECT_TRUE(allowed->second.contains(included))
          << rel.string() << ":" << number << " includes " << included << "/, which " << folder << "/ may not see";
    }
  }
  EXPECT_GT(files, 50u);
}

// Calls `seen` with each line of every source file under src/: its path relative to
// src/ (with "/"), its folder ("main" for main.cpp), its number and its text.
void forEachSourceLine(
    const std::function<void(const std::string& rel, const std::string& folder, int number, const std::string& line)>&
        seen) {
  const fs::path src = fs::path(TANDREL_SOURCE_DIR) / "src";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const fs::path rel = fs::relative(entry.path(), src);
    const std::string folder = rel.has_parent_path() ? rel.begin()->string() : rel.stem().string();
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) seen(rel.generic_string(), folder, number, line);
  }
}

// yaml-cpp is the settings file's reader and no one else's.
TEST(Layering, OnlyConfigIncludesYamlCpp) {
  size_t config = 0;
  forEachSourceLine([&](const std::string& rel, const std::string& folder, int number, const std::string& line) {
    const size_t include = line.find("include");
    if (line.find('#') == std::string::npos || include == std::string::npos ||
        line.find("yaml-cpp/", include) == std::string::npos) {
      return;
    }
    if (folder == "config") {
      ++config;
      return;
    }
    ADD_FAILURE() << rel << ":" << number << " includes yaml-cpp, which only config/ may see";
  });
  // The check reads the lines config/ itself has.
  EXPECT_GT(config, 0u);
}

// Commands list no folders themselves: that goes through the platform's files, which
// read names the same way on every system.
TEST(Layering, CommandsWalkNoFolders) {
  size_t lines = 0;
  forEachSourceLine([&](const std::string& rel, const std::string& folder, int number, const std::string& line) {
    if (folder != "cmd") return;
    ++lines;
    EXPECT_EQ(line.find("directory_iterator"), std::string::npos)
        << rel << ":" << number << " walks a folder with <filesystem>; platform::FolderEntries does that";
  });
  EXPECT_GT(lines, 100u);
}

TEST(Layering, IncludeLinesAreRead) {
  EXPECT_EQ(includedFolder("#include \"git/run.h\""), "git");
  EXPECT_EQ(includedFolder("  #  include \"session/manager.h\"  // why"), "session");
  EXPECT_EQ(includedFolder("#include <fmt/core.h>"), "");
  EXPECT_EQ(includedFolder("// #include \"git/run.h\""), "");
  EXPECT_EQ(includedFolder("std::string s = \"git/run.h\";"), "");
}

}  // namespace
