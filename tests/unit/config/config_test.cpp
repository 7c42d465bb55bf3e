// The settings file: defaults, reading rules, the written layout and file modes.
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

// Tests loading and saving of the settings file in a temporary home folder, so the user's own
// settings are not touched. The fixture points HOME there and fixes the file-creation mask; the
// tests write a file, call config::Load or Save, and compare settings, messages, bytes or modes.
// Load is expected to return usable settings even when it reports an error. This constant is the
// exact text that Save must write for the defaults, down to the four-space indent.
const char kDefaultText[] =
    "branch:\n"
    "    prefix: feature/\n"
    "worktree:\n"
    "    relative_path: ../\n"
    "ui:\n"
    "    show_emoji: true\n"
    "    color_scheme: default\n"
    "git:\n"
    "    default_branch: main\n"
    "    auto_fetch: false\n";

// Points HOME at a fresh folder (and the file-creation mask at 022) for one test.
class ConfigTest : public ::testing::Test {
 protected:
  // The mode checks depend on the mask: under 077, for example, a new folder could not come out as
  // 0755.
  void SetUp() override {
    vars_.Set("HOME", home_.path());
    oldMask_ = ::umask(022);
  }
  // The mask belongs to the whole process, so it is put back for the tests that follow.
  void TearDown() override { ::umask(oldMask_); }
  // Sets (or, with nullopt, removes) HOME for the rest of the test.
  void setHome(std::optional<std::string> value) { vars_.Set("HOME", std::move(value)); }

  // Built from the temporary folder and not from HOME, so this and file() stay the same after
  // setHome.
  std::string dir() const { return home_ / ".tandrel"; }
  std::string file() const { return home_ / ".tandrel/config.yaml"; }

  // Drops the file type bits and keeps the permission, set-id and sticky bits. If stat fails, the
  // check is recorded and the result is 0, as st starts zeroed.
  static unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  // Declared before vars_ and so destroyed after it: the folder outlives the object that manages
  // HOME.
  TempDir home_;

 private:
  ScopedEnv vars_;
  mode_t oldMask_ = 022;
};

// Compares field by field, so a failure names the setting that differs. A new setting needs a line
// here, or the tests that use this will not notice it.
void expectSame(const config::Config& got, const config::Config& want) {
  EXPECT_EQ(got.Branch.Prefix, want.Branch.Prefix);
  EXPECT_EQ(got.Worktree.RelativePath, want.Worktree.RelativePath);
  EXPECT_EQ(got.UI.ShowEmoji, want.UI.ShowEmoji);
  EXPECT_EQ(got.UI.ColorScheme, want.UI.ColorScheme);
  EXPECT_EQ(got.Git.DefaultBranch, want.Git.DefaultBranch);
  EXPECT_EQ(got.Git.AutoFetch, want.Git.AutoFetch);
}

TEST_F(ConfigTest, DefaultsAndPath) {
  config::Config c = config::DefaultConfig();
  EXPECT_EQ(c.Branch.Prefix, "feature/");
  EXPECT_EQ(c.Worktree.RelativePath, "../");
  EXPECT_TRUE(c.UI.ShowEmoji);
  EXPECT_EQ(c.UI.ColorScheme, "default");
  EXPECT_EQ(c.Git.DefaultBranch, "main");
  EXPECT_FALSE(c.Git.AutoFetch);

  EXPECT_EQ(config::GetConfigPath(), file());
  // A slash at the end of HOME must not be doubled in the path.
  setHome(home_.path() + "/");
  EXPECT_EQ(config::GetConfigPath(), file());
  setHome(std::nullopt);
  // Without HOME the path is relative to the working directory.
  EXPECT_EQ(config::GetConfigPath(), ".tandrel/config.yaml");
}

TEST_F(ConfigTest, NoFileGivesDefaultsAndCreatesNothing) {
  config::LoadResult r = config::Load();
  EXPECT_FALSE(r.error.has_value());
  expectSame(r.config, config::DefaultConfig());
  EXPECT_FALSE(std::filesystem::exists(dir()));
}

TEST_F(ConfigTest, NoHomeGivesDefaultsWithoutLooking) {
  // The cast gives both items the type const char*, which the braced list needs to deduce its
  // element type.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value == nullptr ? "unset" : "empty");
    // A std::string cannot be made from a null pointer, so null becomes nullopt, which removes the
    // variable.
    setHome(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    config::LoadResult r = config::Load();
    EXPECT_FALSE(r.error.has_value());
    expectSame(r.config, config::DefaultConfig());
  }
}

// Each expected Config starts from a default-constructed one and changes only what the file sets,
// so the test also relies on Config{} holding the defaults.
TEST_F(ConfigTest, ReadingRules) {
  config::Config custom;
  custom.Branch.Prefix = "jd/";
  custom.Worktree.RelativePath = "../wt";
  custom.UI.ShowEmoji = false;
  custom.UI.ColorScheme = "dark";
  custom.Git.DefaultBranch = "trunk";
  custom.Git.AutoFetch = true;
  config::Config noEmoji;
  noEmoji.UI.ShowEmoji = false;
  config::Config flat;
  flat.Branch.Prefix = "x-";
  config::Config numeric;
  numeric.Branch.Prefix = "123";
  // A number is kept as it was typed: 1.0 stays "1.0" and does not become "1".
  numeric.Git.DefaultBranch = "1.0";
  config::Config yesOn;
  // true is the default here anyway; it is auto_fetch, false by default, that shows a YAML 1.1
  // word being read.
  yesOn.UI.ShowEmoji = true;
  yesOn.Git.AutoFetch = true;
  config::Config spaces;
  spaces.UI.ColorScheme = " ";

  struct Case {
    const char* name;
    const char* text;
    config::Config want;
  };
  // An empty text or a key without a value leaves the default, but an explicit false is kept.
  // Telling a missing boolean from a false one is what makes the show_emoji cases come out
  // differently. A single space is not empty and stays.
  const Case cases[] = {
      {"empty file", "", {}},
      {"only comments", "# nothing set\n\n# here\n", {}},
      {"every field",
       "branch:\n  prefix: jd/\nworktree:\n  relative_path: ../wt\nui:\n  show_emoji: false\n  color_scheme: dark\n"
       "git:\n  default_branch: trunk\n  auto_fetch: true\n",
       custom},
      {"empty quoted prefix", "branch:\n  prefix: \"\"\n", {}},
      {"every text empty",
       "branch: {prefix: ''}\nworktree: {relative_path: ''}\nui: {color_scheme: ''}\ngit: {default_branch: ''}\n",
       {}},
      {"only show_emoji false", "ui:\n  show_emoji: false\n", noEmoji},
      {"keys without values", "branch:\n  prefix:\nworktree:\nui:\n  show_emoji:\n  color_scheme: ~\ngit: null\n", {}},
      {"unknown groups and keys", "extra:\n  a: [1, 2]\nbranch:\n  prefix: x-\n  other: {b: c}\n", flat},
      {"numbers as texts", "branch:\n  prefix: 123\ngit:\n  default_branch: 1.0\n", numeric},
      {"YAML 1.1 booleans", "ui:\n  show_emoji: yes\ngit:\n  auto_fetch: On\n", yesOn},
      {"blank text is kept", "ui:\n  color_scheme: \" \"\n", spaces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(file(), c.text);
    config::LoadResult r = config::Load();
    // The message is only evaluated when the check fails, that is when there is an error to read.
    EXPECT_FALSE(r.error.has_value()) << r.error->Message();
    expectSame(r.config, c.want);
  }
}

// One bad value discards the whole file: the result is the plain defaults, never a mix of defaults
// and settings read before the fault.
TEST_F(ConfigTest, BadFilesGiveFreshDefaultsAndTheReason) {
  struct Case {
    const char* text;
    std::string error;  // after the file's path and ": "
  };
  const Case cases[] = {
      {"branch: [feature\n", "line 2, column 1: end of sequence flow not found"},
      {"ui:\n  show_emoji: maybe\n", "line 2: ui.show_emoji must be true or false, not \"maybe\""},
      // The prefix read before the fault must not survive.
      {"branch:\n  prefix: jd/\ngit:\n  auto_fetch: [1]\n", "line 4: git.auto_fetch must be true or false, not a list"},
      {"branch:\n  prefix: {a: b}\n", "line 2: branch.prefix must be a text, not a group"},
      {"branch: feature/\n", "line 1: branch must be a group of settings, not a single value"},
      {"- branch\n- ui\n", "line 1: the file must hold groups of settings, not a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(file(), c.text);
    config::LoadResult r = config::Load();
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->Message(), file() + ": " + c.error);
    expectSame(r.config, config::DefaultConfig());
  }

  // Deep nesting is refused, not followed until the stack runs out.
  WriteFile(file(), std::string(100000, '['));
  config::LoadResult r = config::Load();
  ASSERT_TRUE(r.error.has_value());
  EXPECT_EQ(r.error->Message(), file() + ": line 1, column 1: nested too deeply");
}

TEST_F(ConfigTest, UnreadableFileGivesDefaultsAndTheReadError) {
  // Folders stand in for unreadable files: permission bits do not stop root.
  std::filesystem::create_directories(file());
  // A folder can be opened for reading but not read, so the message begins with "read".
  config::LoadResult r = config::Load();
  ASSERT_TRUE(r.error.has_value());
  EXPECT_EQ(r.error->Message(), "read " + file() + ": Is a directory");
  expectSame(r.config, config::DefaultConfig());

  std::filesystem::remove_all(dir());
  // Now .tandrel itself is a plain file, so the path cannot be followed and the failure comes at
  // "open".
  WriteFile(dir(), "not a folder");
  r = config::Load();
  ASSERT_TRUE(r.error.has_value());
  EXPECT_EQ(r.error->Message(), "open " + file() + ": Not a directory");
}

// Nothing exists beforehand, so these are the modes Save gives to a new folder and a new file.
TEST_F(ConfigTest, SaveWritesTheLayoutWithModes) {
  ASSERT_TRUE(config::DefaultConfig().Save());
  EXPECT_EQ(ReadFile(file()), kDefaultText);
  EXPECT_EQ(modeOf(dir()), 0755u);
  EXPECT_EQ(modeOf(file()), 0600u);

  config::LoadResult r = config::Load();
  EXPECT_FALSE(r.error.has_value());
  expectSame(r.config, config::DefaultConfig());
}

TEST_F(ConfigTest, SaveCreatesMissingParents) {
  // Neither a nor b exists, so Save has to create three folders in a row.
  setHome(home_.path() + "/a/b");
  ASSERT_TRUE(config::DefaultConfig().Save());
  EXPECT_EQ(ReadFile(home_ / "a/b/.tandrel/config.yaml"), kDefaultText);
  EXPECT_EQ(modeOf(home_ / "a"), 0755u);
  EXPECT_EQ(modeOf(home_ / "a/b/.tandrel"), 0755u);
}

TEST_F(ConfigTest, SaveReplacesAnExistingFileAndKeepsItsMode) {
  // The old text is much longer than the 165 bytes of the defaults, so a write that did not cut
  // the file would leave a tail behind. Its mode 0640, and 0700 for the folder below, differ from
  // those Save gives to new ones, which shows that both are kept.
  WriteFile(file(), std::string(500, '#') + "\nbranch:\n  prefix: old/\nextra: kept?\n", 0640);
  ::chmod(dir().c_str(), 0700);
  ASSERT_TRUE(config::DefaultConfig().Save());
  EXPECT_EQ(ReadFile(file()), kDefaultText);
  EXPECT_EQ(modeOf(file()), 0640u);
  EXPECT_EQ(modeOf(dir()), 0700u);
}

// A value needs quotes where YAML would read it as something else: "#x" as a comment, "yes" as a
// boolean, "1.5" as a number, "[x" as the start of a list. Accents and inner spaces need none. The
// two very long values check that the writer does not fold lines or change its style because of
// length.
TEST_F(ConfigTest, SaveQuotesOnlyWhereYamlNeedsIt) {
  struct Case {
    std::string value;
    std::string written;  // the value as it appears after "prefix: "
  };
  const Case cases[] = {
      {"feature/", "feature/"},
      {"jd/fix-", "jd/fix-"},
      {"héllo/日本/", "héllo/日本/"},
      {"a b", "a b"},
      {"feat: ", "\"feat: \""},
      {"#x", "\"#x\""},
      {"yes", "\"yes\""},
      {"true", "\"true\""},
      {"null", "\"null\""},
      {"~", "\"~\""},
      {"1.5", "\"1.5\""},
      {"0x1F", "\"0x1F\""},
      {"2024-01-02", "\"2024-01-02\""},
      {"- x", "\"- x\""},
      {"[x", "\"[x\""},
      {"line\nbreak", "\"line\\nbreak\""},
      {"ünï: ", "\"ünï: \""},
      {std::string(100000, 'x') + ": ", "\"" + std::string(100000, 'x') + ": \""},
      {std::string(100000, 'x'), std::string(100000, 'x')},
  };
  for (const Case& c : cases) {
    // Cut to 20 bytes so that the long values do not flood a failure message.
    SCOPED_TRACE(c.value.substr(0, 20));
    config::Config cfg;
    cfg.Branch.Prefix = c.value;
    ASSERT_TRUE(cfg.Save());
    std::string want = kDefaultText;
    // Replaces the 8 characters of "feature/", which occur only in the prefix line; the rest of
    // the layout must stay as it is.
    want.replace(want.find("feature/"), 8, c.written);
    EXPECT_EQ(ReadFile(file()), want);
    config::LoadResult r = config::Load();
    EXPECT_FALSE(r.error.has_value());
    // Reading back matters as much as the written form: quotes and escapes must give the same
    // bytes again.
    EXPECT_EQ(r.config.Branch.Prefix, c.value);
  }

  // An empty text is written quoted, and reads back as the default.
  config::Config empty;
  empty.UI.ColorScheme = "";
  ASSERT_TRUE(empty.Save());
  // The line break and indent in the search text tie the match to a whole line.
  EXPECT_NE(ReadFile(file()).find("\n    color_scheme: \"\"\n"), std::string::npos);
  EXPECT_EQ(config::Load().config.UI.ColorScheme, "default");
}

// Each step blocks Save at a later point: no home, then a folder that cannot be made, then a file
// that cannot be opened.
TEST_F(ConfigTest, SaveFailures) {
  setHome(std::nullopt);
  errors::Status s = config::DefaultConfig().Save();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(), "$HOME is not defined");

  setHome(home_.path());
  WriteFile(dir(), "a file where the folder belongs");
  s = config::DefaultConfig().Save();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(), "mkdir " + dir() + ": Not a directory");

  // The plain file has to go first, since the next line needs a folder in its place.
  std::filesystem::remove(dir());
  std::filesystem::create_directories(file());
  s = config::DefaultConfig().Save();
  ASSERT_FALSE(s);
  // Opening a folder for writing fails at once, so the message says "open", where Load on the same
  // folder says "read".
  EXPECT_EQ(s.error().Message(), "open " + file() + ": Is a directory");
}

}  // namespace
