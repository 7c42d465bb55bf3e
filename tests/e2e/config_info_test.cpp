// The config and info commands, run as the built program with a temporary HOME.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/harness.h"
#include "support/pty.h"

namespace {

using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WriteFile;

// The exact text `config init` writes. It is compared with the file read back whole, so the
// four-space indent and the last line break count. Its values are the same defaults the tests hand
// to configOutput: feature/, ../, true, default, main, false.
const char kDefaultFile[] =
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

// Builds the whole expected standard output of `config`, so a test comparing against it also
// catches an extra, missing or reordered line. `path` is printed as given, which lets the test
// without a home pass a relative one.
std::string configOutput(const std::string& prefix, const std::string& relativePath, bool showEmoji,
                         const std::string& colorScheme, const std::string& defaultBranch, bool autoFetch,
                         const std::string& path) {
  // fmt writes a bool as true or false, the same words the settings file uses.
  return fmt::format(
      "⚙️  tandrel Configuration\n"
      "\n"
      "Branch:\n"
      "  Prefix: {}\n"
      "\n"
      "Worktree:\n"
      "  Relative path: {}\n"
      "\n"
      "UI:\n"
      "  Show emoji: {}\n"
      "  Color scheme: {}\n"
      "\n"
      "Git:\n"
      "  Default branch: {}\n"
      "  Auto fetch: {}\n"
      "\n"
      "Config file: {}\n",
      prefix, relativePath, showEmoji, colorScheme, defaultBranch, autoFetch, path);
}

// The version `tandrel version` names, which info shows too.
std::string buildVersion(const TestEnv& env) {
  // Runs the program and cuts out the second word of its output: with "tandrel 1.2.3 (x)" the
  // first blank is at 7, start is 8, the next blank is at 13, and 5 characters give 1.2.3. The
  // version must have a blank after it, or the rest of the output, line break included, is taken.
  std::string line = env.Tandrel({"version"}, env.home()).out;
  size_t start = line.find(' ') + 1;
  return line.substr(start, line.find(' ', start) - start);
}

// Ends with its own line break, as repositoryLines does, because infoOutput puts none after the
// repository part.
const char kNoRepository[] = "  Not in a git repository\n";

std::string repositoryLines(const std::string& name, const std::string& path) {
  return fmt::format("  Name: {}\n  Path: {}\n", name, path);
}

// `repository` is the lines under "Current Repository:".
std::string infoOutput(const TestEnv& env, const std::string& configDir, const std::string& repository, int repos,
                       int worktrees) {
  // The arguments are numbered because configDir is used twice, once as the start of the worktrees
  // path. Each call also runs the program once more, through buildVersion, so the expected version
  // is the one the built program reports.
  return fmt::format(
      "📊 tandrel Information\n"
      "\n"
      "Paths:\n"
      "  Config directory: {0}\n"
      "  Worktrees stored in: {0}/worktrees\n"
      "\n"
      "Current Repository:\n"
      "{1}"
      "\n"
      "Statistics:\n"
      "  Total repositories: {2}\n"
      "  Total worktrees: {3}\n"
      "\n"
      "Version:\n"
      "  tandrel: {4}\n",
      configDir, repository, repos, worktrees, buildVersion(env));
}

// googletest makes a new fixture object for each test, so each gets a TestEnv of its own and
// settings written by one test do not reach the next.
class ConfigInfo : public ::testing::Test {
 protected:
  // Just forms the name and creates nothing; tests that need a missing .tandrel folder rely on
  // this.
  std::string configPath() const { return env.home() + "/.tandrel/config.yaml"; }

  TestEnv env;
};

TEST_F(ConfigInfo, ConfigWithoutFileShowsDefaults) {
  auto r = env.Tandrel({"config"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, configOutput("feature/", "../", true, "default", "main", false, configPath()));
  // Showing the defaults must leave no trace: neither the settings file nor its folder is made by
  // reading.
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/.tandrel"));
}

TEST_F(ConfigInfo, ConfigShowsTheFilesValues) {
  // Covers partial settings: relative_path and default_branch are absent and keep their defaults,
  // an empty color_scheme shows as default, and the unknown key stops nothing. Standard error is
  // not compared here, since the unknown key is warned about there.
  WriteFile(configPath(),
            "branch:\n  prefix: jd-\nui:\n  show_emoji: false\n  color_scheme: \"\"\ngit:\n  auto_fetch: true\n"
            "unknown: 1\n");
  auto r = env.Tandrel({"config"}, env.home());
  EXPECT_EQ(r.status, 0);
  // Without emoji the heading loses its sign.
  EXPECT_EQ(r.out, configOutput("jd-", "../", false, "default", "main", true, configPath())
                       .substr(std::string("⚙️  ").size()));
}

TEST_F(ConfigInfo, ConfigWithBadFileShowsOnlyTheError) {
  struct Case {
    const char* text;
    std::string reason;
  };
  const Case cases[] = {
      {"branch:\n  prefix: [feature\n", "line 3, column 1: end of sequence flow not found"},
      {"ui:\n  show_emoji: sometimes\n", "line 2: ui.show_emoji must be true or false, not \"sometimes\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(configPath(), c.text);
    auto r = env.Tandrel({"config"}, env.home());
    EXPECT_EQ(r.status, 1);
    // Comparing the whole output proves that no settings, not even the defaults, are printed along
    // with the error.
    EXPECT_EQ(r.out, "✗ Failed to load config: " + configPath() + ": " + c.reason + "\n");
  }
}

// A settings file that is no regular file, or too big to be one, is not read: the config
// command says why and every other command goes on with the defaults, at once. Each run
// is bounded in time (and memory, where no sanitizer needs the address space), so a
// regression fails here instead of hanging the suite or filling the machine.
TEST_F(ConfigInfo, ConfigFileThatIsNoSettingsFileIsNotRead) {
  // Runs the program under a shell that sets the limits first. A run stopped by `timeout` ends
  // with status 124, so it fails the status checks of the test.
  auto bounded = [&](const std::vector<std::string>& args, const std::string& dir, const std::string& input = "") {
    // The shell counts this limit in KiB, so it is about 4 GB of address space. It is inherited
    // through `exec` by timeout and by the program.
    std::string limit = "ulimit -v 4000000; ";
#if defined(__SANITIZE_ADDRESS__)
    limit.clear();
#endif
    // The word after the script becomes $0, so "$@" starts at the program's path. Without that
    // filler the path would be taken as $0 and the first argument run as the command.
    std::vector<std::string> argv = {"sh", "-c", limit + "exec timeout 10 \"$@\"", "sh", testing_support::TandrelBin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return env.Run(argv, dir, input);
  };
  const std::string path = configPath();
  // One comment line of `size` bytes: well-formed settings that set nothing.
  auto comment = [&](size_t size) { WriteFile(path, std::string(size - 1, '#') + "\n"); };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string reason;  // empty: the file is read
  };
  // The `make` steps are stored here but run in the loop, after the folder is emptied. The last
  // two cases sit on either side of the limit: 1048577 bytes are refused and 1048576 are read.
  // Their text is a comment, so the accepted file still yields the defaults.
  const Case cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "not a regular file"},
      {"one byte over 1 MiB", [&] { comment(1024 * 1024 + 1); }, "larger than 1 MiB"},
      {"exactly 1 MiB", [&] { comment(1024 * 1024); }, ""},
  };
  testing_support::Repo repo(env, "proj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file. remove_all deletes a pipe or link itself and does not open
    // or follow it, so /dev/zero is not touched.
    std::filesystem::remove_all(env.home() + "/.tandrel");
    std::filesystem::create_directories(env.home() + "/.tandrel");
    // An ASSERT inside one of these lambdas returns from the lambda, not from the test. It also
    // needs a function returning void, which is why `make` has that type.
    c.make();

    auto shown = bounded({"config"}, env.home());
    // The empty reason decides both expectations: status 0 with the defaults shown, or status 1
    // with the error.
    EXPECT_EQ(shown.status, c.reason.empty() ? 0 : 1);
    EXPECT_EQ(shown.out, c.reason.empty() ? configOutput("feature/", "../", true, "default", "main", false, path)
                                          : "✗ Failed to load config: read " + path + ": " + c.reason + "\n");

    // `c` refers into the array, so the subtraction gives its index: s-0, s-1 and so on. The name
    // has to differ per round because the repository outlives the loop: clearing .tandrel removes
    // the session folder but not the branch made for it.
    std::string slug = std::string("s-") + std::to_string(&c - cases);
    // No arguments means the bare program, which takes the session's description from its input.
    // The feature/ prefix in the output shows that the defaults were in force.
    auto made = bounded({}, repo.path(), slug + "\n");
    EXPECT_EQ(made.status, 0);
    EXPECT_NE(made.out.find("✓ Created session: " + slug + "\nBranch: feature/" + slug + "\n"), std::string::npos)
        << made.out;
  }
}

TEST_F(ConfigInfo, ConfigPathPrintsThePathOnly) {
  // Run from an unrelated folder to show that the path comes from the home, not from where the
  // command is started.
  TempDir elsewhere;
  auto r = env.Tandrel({"config", "path"}, elsewhere.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, configPath() + "\n");
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/.tandrel"));
}

TEST_F(ConfigInfo, InitTwiceReplacesEdits) {
  const std::string created = "✓ Created default config at: " + configPath() +
                              "\n\nYou can now edit this file to customize tandrel behavior.\n";
  auto first = env.Tandrel({"config", "init"}, env.home());
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, created);
  EXPECT_EQ(ReadFile(configPath()), kDefaultFile);

  WriteFile(configPath(), "branch:\n    prefix: mine/\n", 0644);
  // The edited file sets one key, so the others are filled in from the defaults.
  EXPECT_EQ(env.Tandrel({"config"}, env.home()).out,
            configOutput("mine/", "../", true, "default", "main", false, configPath()));

  auto second = env.Tandrel({"config", "init"}, env.home());
  EXPECT_EQ(second.status, 0);
  // The extra line appears on this run and not on the first, when there was nothing to keep.
  EXPECT_EQ(second.out, created + "💡 Your previous settings were kept in: " + configPath() + ".bak\n");
  EXPECT_EQ(ReadFile(configPath()), kDefaultFile);
  EXPECT_EQ(ReadFile(configPath() + ".bak"), "branch:\n    prefix: mine/\n");
  struct stat st {};
  ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
  // st_mode also holds the file type, so the mask leaves just the permission bits for the
  // comparison.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// init never loses a file: the settings it replaces are kept under a free name, older
// copies stay, and a file it cannot read (so cannot keep) is not replaced either.
TEST_F(ConfigInfo, InitKeepsWhatItReplaces) {
  namespace fs = std::filesystem;
  const std::string path = configPath();
  const std::string created = "✓ Created default config at: " + path +
                              "\n\nYou can now edit this file to customize tandrel behavior.\n";
  auto keptIn = [&](const std::string& name) { return created + "💡 Your previous settings were kept in: " + name + "\n"; };
  // The link's target lives in a separate folder, so it does not turn up in the listing of
  // ~/.tandrel that is compared below.
  TempDir dotfiles;
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string out;
    std::map<std::string, std::string> files;  // by name in ~/.tandrel, after the run
  };
  // `files` is the complete expected content of the folder, so a stray copy fails a case too. A
  // file equal to the defaults gets no copy. The link case must stay last, because the checks
  // after the loop look at the state it leaves.
  const Case cases[] = {
      {"no file", [] {}, created, {{"config.yaml", kDefaultFile}}},
      {"the defaults already", [&] { WriteFile(path, kDefaultFile); }, created, {{"config.yaml", kDefaultFile}}},
      {"an edited file",
       [&] { WriteFile(path, "branch:\n  prefix: mine/\n"); },
       keptIn(path + ".bak"),
       {{"config.yaml", kDefaultFile}, {"config.yaml.bak", "branch:\n  prefix: mine/\n"}}},
      {"older copies stay",
       [&] {
         // With .bak and .bak.1 taken, the next free name is .bak.2. The numbered contents show
         // that neither older copy was moved or overwritten.
         WriteFile(path, "mine 3\n");
         WriteFile(path + ".bak", "mine 1\n");
         WriteFile(path + ".bak.1", "mine 2\n");
       },
       keptIn(path + ".bak.2"),
       {{"config.yaml", kDefaultFile},
        {"config.yaml.bak", "mine 1\n"},
        {"config.yaml.bak.1", "mine 2\n"},
        {"config.yaml.bak.2", "mine 3\n"}}},
      {"a pipe is neither read nor replaced",
       [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "✗ Failed to create config: could not keep the settings file: read " + path + ": not a regular file\n",
       {{"config.yaml", "(pipe)"}}},
      {"a link stays a link",
       [&] {
         WriteFile(dotfiles / "tandrel.yaml", "mine\n");
         fs::create_symlink(dotfiles / "tandrel.yaml", path);
       },
       keptIn(path + ".bak"),
       {{"config.yaml", kDefaultFile}, {"config.yaml.bak", "mine\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(env.home() + "/.tandrel");
    fs::create_directories(env.home() + "/.tandrel");
    c.make();
    auto r = env.Tandrel({"config", "init"}, env.home());
    // A refusal ends with 1.
    EXPECT_EQ(r.status, c.out.starts_with("✗") ? 1 : 0);
    EXPECT_EQ(r.out, c.out);
    std::map<std::string, std::string> files;
    // The directory order is unspecified; the map sorts by name, so the comparison does not depend
    // on it.
    for (const auto& entry : fs::directory_iterator(env.home() + "/.tandrel")) {
      std::string name = entry.path().filename().string();
      // The type is checked before reading because opening a pipe that has no writer would block
      // the test. A link is not a pipe, so it is read through to its target's text.
      files[name] = entry.symlink_status().type() == fs::file_type::fifo ? "(pipe)" : ReadFile(entry.path().string());
    }
    EXPECT_EQ(files, c.files);
  }
  // The last case's link still points where it did, at the new text.
  EXPECT_TRUE(fs::is_symlink(path));
  // The defaults were written through the link into its target, while the old text went to .bak
  // beside the link.
  EXPECT_EQ(ReadFile(dotfiles / "tandrel.yaml"), kDefaultFile);
}

TEST_F(ConfigInfo, InitFailureShowsTheCause) {
  // A plain file takes the folder's name, so the folder cannot be made and the system's own error
  // text has to reach the output.
  WriteFile(env.home() + "/.tandrel", "a file where the folder belongs");
  auto r = env.Tandrel({"config", "init"}, env.home());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "✗ Failed to create config: mkdir " + env.home() + "/.tandrel: Not a directory\n");
}

TEST_F(ConfigInfo, InfoWithoutStore) {
  TempDir work;
  std::filesystem::create_directories(work / "some project");
  auto r = env.Tandrel({"info"}, work / "some project");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // A missing store counts as zero repositories and zero worktrees, not as an error.
  EXPECT_EQ(r.out, infoOutput(env, env.home() + "/.tandrel", kNoRepository, 0, 0));
}

// The repository is named as the session store names it, from its main folder, wherever
// in it info runs.
TEST(Info, NamesTheRepositoryNotTheFolder) {
  // A suite name of its own, because googletest does not allow TEST and TEST_F in the same suite.
  // RepoSetup brings its own environment and repository.
  testing_support::RepoSetup setup("shop");
  const TestEnv& env = setup.env;
  const std::string main = setup.repo.path();
  std::filesystem::create_directories(main + "/src/deep");
  const std::string session = setup.NewSession("add-login");
  std::filesystem::create_directories(session + "/src");
  // The top and a subfolder of both the main folder and a session. The expected text is the same
  // for all four: the name shop, the main folder's path, one repository and one worktree.
  for (const std::string& dir : {main, main + "/src/deep", session, session + "/src"}) {
    SCOPED_TRACE(dir);
    auto r = env.Tandrel({"info"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, infoOutput(env, env.home() + "/.tandrel", repositoryLines("shop", main), 1, 1));
  }
}

TEST_F(ConfigInfo, InfoCountsRepositoryFoldersAndTheirEntries) {
  const std::string store = env.home() + "/.tandrel/worktrees";
  for (const char* session : {"add-login", "fix-crash", "docs"}) {
    std::filesystem::create_directories(store + "/proj/" + session + "/src");
  }
  // Counted as a worktree although it is a file: the total is the number of entries in the
  // repository folder, three sessions plus this one, giving 4. The stray file one level up is no
  // folder and so adds no repository.
  WriteFile(store + "/proj/stray.txt", "x");
  WriteFile(store + "/stray-top.txt", "x");
  // A link to a folder is no repository folder.
  std::filesystem::create_directory_symlink(store + "/proj", store + "/linked");
  auto r = env.Tandrel({"info"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, infoOutput(env, env.home() + "/.tandrel", kNoRepository, 1, 4));
}

TEST_F(ConfigInfo, WithoutHomeEverythingIsRelative) {
  TempDir work;
  // Even a file right there is not read: without a home there is no settings file.
  WriteFile(work / ".tandrel/config.yaml", "ui: [\n");
  std::filesystem::create_directories(work / ".tandrel/worktrees/proj/one");
  // Takes the variable out of the program's environment, so the paths below start at .tandrel in
  // the folder the command runs in.
  env.Set("HOME", std::nullopt);

  EXPECT_EQ(env.Tandrel({"config", "path"}, work.path()).out, ".tandrel/config.yaml\n");
  // The malformed file would end in an error if it were read; getting the defaults proves it was
  // not.
  EXPECT_EQ(env.Tandrel({"config"}, work.path()).out,
            configOutput("feature/", "../", true, "default", "main", false, ".tandrel/config.yaml"));
  // Without a home, init refuses and does not fall back to the relative path that `config path`
  // prints.
  EXPECT_EQ(env.Tandrel({"config", "init"}, work.path()).out, "✗ Failed to create config: $HOME is not defined\n");
  // The store, unlike the settings file, is still looked up relative to the working folder, so the
  // proj/one folder made above counts as 1 and 1.
  EXPECT_EQ(env.Tandrel({"info"}, work.path()).out, infoOutput(env, ".tandrel", kNoRepository, 1, 1));
}

// One printed line as a terminal shows it, colours as escape bytes: a line printed in a
// colour ends the colour before its line break; a formatted one ends it after.
std::string title(const std::string& t) { return "\x1b[35;1m" + t + "\x1b[0;22m\r\n"; }
std::string heading(const std::string& t) { return "\x1b[32m" + t + "\x1b[0m\r\n"; }
// The terminal turns each line feed into \r\n, which is why these helpers end lines that way. Here
// the reset comes after the break; mixing this helper up with `info` changes the order of the
// bytes and fails the comparison.
std::string infof(const std::string& t) { return "\x1b[34m" + t + "\r\n\x1b[0m"; }
std::string info(const std::string& t) { return "\x1b[34m" + t + "\x1b[0m\r\n"; }
std::string successf(const std::string& t) { return "\x1b[32m" + t + "\r\n\x1b[0m"; }
std::string errorf(const std::string& t) { return "\x1b[31m" + t + "\r\n\x1b[0m"; }
std::string plain(const std::string& t = "") { return t + "\r\n"; }

// Adds no separators, since each helper already ends its own line.
std::string onTerminal(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

TEST_F(ConfigInfo, ColoursOnATerminal) {
  const std::string path = configPath();
  const std::string home = env.home();
  // Starts a new terminal for each command and reads the output once the program has ended, so the
  // comparison sees all of it. `args` is taken by value, so putting the program's path in front
  // changes a copy.
  auto run = [&](std::vector<std::string> args, int status = 0) {
    args.insert(args.begin(), testing_support::TandrelBin());
    PtyProcess p(env, args, home);
    EXPECT_EQ(p.Wait(), status);
    return p.Output();
  };

  // The steps of this test share one home and depend on their order: no file yet, then the one
  // init writes, then a malformed one.
  EXPECT_EQ(run({"config"}),
            onTerminal({title("⚙️  tandrel Configuration"), plain(), heading("Branch:"),
                        infof("  Prefix: feature/"), plain(), heading("Worktree:"), infof("  Relative path: ../"),
                        plain(), heading("UI:"), infof("  Show emoji: true"), infof("  Color scheme: default"), plain(),
                        heading("Git:"), infof("  Default branch: main"), infof("  Auto fetch: false"), plain(),
                        infof("Config file: " + path)}));
  EXPECT_EQ(run({"config", "init"}),
            onTerminal({successf("✓ Created default config at: " + path), plain(),
                        plain("You can now edit this file to customize tandrel behavior.")}));
  EXPECT_EQ(run({"config", "path"}), onTerminal({plain(path)}));

  WriteFile(path, "ui: [\n");
  EXPECT_EQ(run({"config"}, 1),
            onTerminal({errorf("✗ Failed to load config: " + path +
                               ": line 2, column 1: end of sequence flow not found")}));

  // The malformed file is still in place: info goes on regardless, where config ended with 1.
  EXPECT_EQ(
      run({"info"}),
      onTerminal({title("📊 tandrel Information"), plain(), heading("Paths:"),
                  infof("  Config directory: " + home + "/.tandrel"),
                  infof("  Worktrees stored in: " + home + "/.tandrel/worktrees"), plain(),
                  heading("Current Repository:"), info("  Not in a git repository"), plain(), heading("Statistics:"),
                  infof("  Total repositories: 0"), infof("  Total worktrees: 0"), plain(), heading("Version:"),
                  infof("  tandrel: " + buildVersion(env))}));
}




// Gives the tests without the ConfigInfo fixture the same path as its configPath.
std::string settingsFile(const TestEnv& env) { return env.home() + "/.tandrel/config.yaml"; }

// Each key the record does not have is named on standard error, by line, whatever the
// command; the settings the file does have still count. A file that does not load says
// nothing here (the config command tells why).
TEST(Settings, UnknownKeysAreNamedOnStandardError) {
  testing_support::RepoSetup setup;
  const TestEnv& env = setup.env;
  const std::string path = settingsFile(env);
  WriteFile(path, "branch:\n    prefix: jd-\n    prefx: typo/\nui:\n    show_emojis: false\ncolors:\n    accent: red\n");
  const std::string warnings = "⚠️  " + path + ":3: unknown setting \"branch.prefx\", ignored\n" + "⚠️  " + path +
                               ":5: unknown setting \"ui.show_emojis\", ignored\n" + "⚠️  " + path +
                               ":6: unknown setting \"colors\", ignored\n";
  auto r = env.Tandrel({"config"}, env.home());
  EXPECT_EQ(r.err, warnings);
  EXPECT_EQ(r.out, configOutput("jd-", "../", true, "default", "main", false, path));
  r = env.Tandrel({}, setup.repo.path(), "Add login\n");
  EXPECT_EQ(r.err, warnings);
  EXPECT_NE(r.out.find("Branch: jd-add-login\n"), std::string::npos) << r.out;

  // The unknown key comes before the malformed line and is still not reported, because the file as
  // a whole does not load.
  WriteFile(path, "colors: 1\nui: [\n");
  r = env.Tandrel({"version"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// What a line shows without its sign: the signs tandrel begins lines with, after any
// indentation, each with the blanks that follow it.
std::string withoutSigns(const std::string& text) {
  // Compared as bytes, so the number of blanks after each sign must match what is printed: two
  // after some, one after others.
  static const char* const kSigns[] = {"⚠️  ", "⚙️  ", "✓ ", "✗ ", "💡 ", "🚀 ", "📊 ", "• ", "ℹ "};
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Keeps the line break in the line. A last line without one runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    // The answer to a question ends the line on a terminal: what follows it begins one.
    const std::string question = "What are you working on? ";
    std::string asked;
    // The second round is for text after the question. "🚀 What are you working on? ✗ Description
    // cannot be empty" loses the rocket, then the question is moved to `asked`, and the second
    // round takes the ✗ off the rest. Lines without the question leave after the first round.
    for (int part = 0; part < 2; ++part) {
      size_t indent = line.find_first_not_of(' ');
      for (const char* sign : kSigns) {
        // The npos check must come first: the rest after the question can be empty, and compare
        // throws when its position is past the end.
        if (indent != std::string::npos && line.compare(indent, std::string(sign).size(), sign) == 0) {
          // Erasing at `indent` keeps the indentation. The loop then stops, so at most one sign
          // goes per round.
          line.erase(indent, std::string(sign).size());
          break;
        }
      }
      if (asked.empty() && line.rfind(question, 0) == 0) {
        asked = question;
        line.erase(0, question.size());
        continue;
      }
      break;
    }
    out += asked + line;
    start = end;
  }
  return out;
}

// ui.show_emoji: false leaves out the sign that begins each line and nothing else, on
// standard output and on standard error, also after an answered question.
TEST(Settings, WithoutEmojiLinesLoseTheirSignOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {"config", {"config"}, ""},
      {"info", {"info"}, ""},
      {"config init over a file", {"config", "init"}, ""},
      {"create", {}, "Add login\n"},
      {"create without a description", {"create"}, "\n"},
      {"cleanup --all, cancelled", {"cleanup", "--all"}, "no\n"},
      {"an unknown key", {"version"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh repository, so sessions and settings from one do not change the
    // output of another.
    testing_support::RepoSetup setup;
    setup.NewSession("one");
    const std::string path = settingsFile(setup.env);
    auto run = [&](bool emoji) {
      // A copy left by the first init would make the second one choose .bak.1, and the outputs
      // would differ by more than the signs.
      std::filesystem::remove(path + ".bak");
      // Written again for each run, since init replaces it. The unknown `colour` key puts a signed
      // warning on standard error, so that stream is tested too.
      WriteFile(path, std::string("ui:\n    show_emoji: ") + (emoji ? "true" : "false") + "\n    colour: red\n");
      // The bare program has no first argument, so emptiness is tested before c.args[0] is read.
      std::string dir = c.args.empty() || c.args[0] != "config" ? setup.repo.path() : setup.env.home();
      return setup.env.Tandrel(c.args, dir, c.input);
    };
    auto with = run(true);
    // The session made with emoji is gone again before the second run.
    if (c.args.empty()) setup.env.Tandrel({"cleanup", "add-login"}, setup.repo.path(), "y\n");
    auto without = run(false);
    EXPECT_EQ(without.status, with.status);
    // Guards against a hollow pass: if the setting had no effect, both runs would print the same
    // and this would fail.
    EXPECT_NE(without.out + without.err, with.out + with.err);
    std::string expectedOut = withoutSigns(with.out);
    // This command prints the setting itself, "Show emoji: true" or "false", so stripping signs
    // from the first output is not enough and the expected text is built with false.
    if (c.args == std::vector<std::string>{"config"}) {
      expectedOut = withoutSigns(configOutput("feature/", "../", false, "default", "main", false, path));
    }
    EXPECT_EQ(without.out, expectedOut);
    EXPECT_EQ(without.err, withoutSigns(with.err));
  }
}

// On a terminal the sign goes from between the colour and the text, from the question's
// style, and from the selector's heading.
TEST(Settings, WithoutEmojiOnATerminal) {
  testing_support::RepoSetup setup;
  setup.NewSession("one");
  WriteFile(settingsFile(setup.env), "ui:\n    show_emoji: false\n");
  PtyProcess config(setup.env, {testing_support::TandrelBin(), "config"}, setup.env.home());
  EXPECT_EQ(config.Wait(), 0);
  // Compares just the first line, cut to the length of the expected title. The text must follow
  // the colour code directly, with no blank left from the sign.
  EXPECT_EQ(config.Output().substr(0, std::string(title("tandrel Configuration")).size()),
            title("tandrel Configuration"));

  PtyProcess create(setup.env, {testing_support::TandrelBin()}, setup.repo.path());
  ASSERT_TRUE(create.WaitFor("What are you working on? ")) << create.Output();
  EXPECT_EQ(create.Output(), "\x1b[1;38;5;205mWhat are you working on? \x1b[0m");
  create.Write("\n");
  EXPECT_EQ(create.Wait(), 1);
  // The leading break is the terminal's echo of the typed Enter, so the message starts a line of
  // its own and its sign has to go as well.
  EXPECT_NE(create.Output().find("\r\n" + std::string("\x1b[31mDescription cannot be empty\x1b[0m\r\n")),
            std::string::npos)
      << create.Output();

  PtyProcess list(setup.env, {testing_support::TandrelBin(), "list"}, setup.repo.path());
  ASSERT_TRUE(list.WaitFor("Select session to switch to:")) << list.Output();
  // Waits for the text drawn with the list as well as the heading, so the key is sent when the
  // selector is on screen.
  ASSERT_TRUE(list.WaitFor("navigate")) << list.Output();
  list.Write("q");
  EXPECT_EQ(list.Wait(), 0);
  EXPECT_EQ(list.Output().find("📂"), std::string::npos) << list.Output();
  // The arrow marks the selected row and is not one of the signs, so it stays.
  EXPECT_NE(list.Output().find("→ main (main)"), std::string::npos) << list.Output();
}

}  // namespace
