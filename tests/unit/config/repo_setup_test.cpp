// Reading a repository's setup files from their text: the keys, the errors with their
// place, the warnings, and the patterns that may not be used.
#include "config/repo_setup.h"

#include <gtest/gtest.h>

namespace {

// Turns setup file text into lists of copy patterns and commands, or into one error that starts
// with file, line and column. The YAML file and the plain include file have separate parsers, but
// both refuse patterns that leave the main worktree, with the same wording. The pattern check is
// also tested directly, where an empty result means the pattern is fine. Nothing here reads the
// disk: the file name passed in serves the messages.
TEST(ParseRepoSetupFile, ReadsTheKeysInOrder) {
  auto file = config::ParseRepoSetupFile(
      "copy:\n  - .env\n  - \"!.env.production\"\n  - node_modules/\nsetup:\n  - npm ci\n  - make -j4\n"
      "teardown: [docker compose down]\nports: 3\n",
      ".tandrel.yaml");
  ASSERT_TRUE(file.ok()) << file.error().Message();
  EXPECT_EQ(file->Copy, (std::vector<std::string>{".env", "!.env.production", "node_modules/"}));
  EXPECT_EQ(file->Setup, (std::vector<std::string>{"npm ci", "make -j4"}));
  EXPECT_EQ(file->Teardown, std::vector<std::string>{"docker compose down"});
  // An unknown key is a warning and the rest of the file still counts; "ports" stands on the ninth
  // line, hence 9:1.
  EXPECT_EQ(file->Warnings, std::vector<std::string>{".tandrel.yaml:9:1: unknown key \"ports\", ignored"});

  // An empty file, or an empty key, asks for nothing.
  for (const char* empty : {"", "# nothing yet\n", "copy:\nsetup:\n"}) {
    auto nothing = config::ParseRepoSetupFile(empty, "f");
    ASSERT_TRUE(nothing.ok()) << empty;
    EXPECT_TRUE(nothing->Copy.empty() && nothing->Setup.empty() && nothing->Teardown.empty());
  }
}

TEST(ParseRepoSetupFile, ErrorsNameTheirPlace) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Places count from 1 and point at the offending value, not its key: in "copy: x" the x is at
  // column 7. An entry with no value is placed at its dash, column 3.
  const Case cases[] = {
      {"copy: [a\n", "f:2:1: end of sequence flow not found"},
      {"copy: x\n", "f:1:7: copy must be a list of texts, not a single value"},
      {"setup: {a: b}\n", "f:1:8: setup must be a list of texts, not a group"},
      {"teardown:\n  - a\n  - {b: c}\n", "f:3:5: each entry of teardown must be a text, not a group"},
      {"setup:\n  - \"\"\n", "f:2:5: an entry of setup is empty"},
      {"setup:\n  -\n", "f:2:3: an entry of setup is empty"},
      {"just text\n", "f:1:1: the file must be a group of keys (copy, setup, teardown), not a single value"},
      {"copy:\n  - /abs\n", "f:2:5: pattern \"/abs\" is absolute; patterns are relative to the main worktree"},
      {"copy:\n  - ok\n  - x/../../y\n",
       "f:3:5: pattern \"x/../../y\" climbs out with \"..\"; patterns stay inside the main worktree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto file = config::ParseRepoSetupFile(c.text, "f");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().Message(), c.error);
  }
}

TEST(CopyPatternProblem, RefusesPlacesOutsideTheWorktree) {
  // Dots matter only when ".." is a whole path part, so "..hidden", "a..b" and "x/..." pass.
  for (const char* fine : {".env", "!.env.production", "node_modules/", "a/b/*.js", "**/cache", "..hidden", "a..b",
                           "x/...", "\\!literal"}) {
    EXPECT_EQ(config::CopyPatternProblem(fine), "") << fine;
  }
  // A leading "!" doesn't hide an absolute path, and home, drive and backslash forms count as
  // absolute on every platform.
  for (const char* absolute : {"/etc", "!/etc", "~/.ssh", "C:/Users", "c:\\x", "\\\\server\\share"}) {
    EXPECT_NE(config::CopyPatternProblem(absolute).find("is absolute"), std::string::npos) << absolute;
  }
  // The text is judged without resolving it: "a/.." would end at the worktree itself and is still
  // refused.
  for (const char* climbing : {"..", "../x", "a/..", "a/../../b", "!../x", "a\\..\\b"}) {
    EXPECT_NE(config::CopyPatternProblem(climbing).find("climbs out"), std::string::npos) << climbing;
  }
  EXPECT_EQ(config::CopyPatternProblem("!"), "an empty pattern");
}

TEST(ParseIncludeFile, GitignoreLinesWithTheirPlace) {
  // Comments and blank lines are skipped, and a carriage return or trailing spaces are cut from a
  // pattern.
  auto patterns = config::ParseIncludeFile("# comment\n\n.env\r\n  \nnode_modules/  \n!keep\n", ".worktreeinclude");
  ASSERT_TRUE(patterns.ok()) << patterns.error().Message();
  EXPECT_EQ(*patterns, (std::vector<std::string>{".env", "node_modules/", "!keep"}));

  auto bad = config::ParseIncludeFile(".env\n../secrets\n", ".worktreeinclude");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(),
            ".worktreeinclude:2:1: pattern \"../secrets\" climbs out with \"..\"; patterns stay inside the main worktree");
}

}  // namespace
