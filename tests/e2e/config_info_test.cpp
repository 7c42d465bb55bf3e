// The config and info commands, run as the built program with a temporary HOME.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/pty.h"

namespace {

using testing_support::PtyProcess;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TestEnv;
using testing_support::WriteFile;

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

std::string configOutput(const std::string& prefix, const std::string& relativePath, bool showEmoji,
                         const std::string& colorScheme, const std::string& defaultBranch, bool autoFetch,
                         const std::string& path) {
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

std::string infoOutput(const std::string& configDir, const std::string& cwd, int repos, int worktrees) {
  return fmt::format(
      "📊 tandrel Information\n"
      "\n"
      "Paths:\n"
      "  Config directory: {0}\n"
      "  Worktrees stored in: {0}/worktrees\n"
      "\n"
      "Current Repository:\n"
      "  Name: {1}\n"
      "  Path: {2}\n"
      "\n"
      "Statistics:\n"
      "  Total repositories: {3}\n"
      "  Total worktrees: {4}\n"
      "\n"
      "Version:\n"
      "  tandrel: 1.0.0\n",
      configDir, std::filesystem::path(cwd).filename().string(), cwd, repos, worktrees);
}

class ConfigInfo : public ::testing::Test {
 protected:
  std::string configPath() const { return env.home() + "/.tandrel/config.yaml"; }

  TestEnv env;
};

TEST_F(ConfigInfo, ConfigWithoutFileShowsDefaults) {
  auto r = env.Tandrel({"config"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, configOutput("feature/", "../", true, "default", "main", false, configPath()));
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/.tandrel"));
}

TEST_F(ConfigInfo, ConfigShowsTheFilesValues) {
  WriteFile(configPath(),
            "branch:\n  prefix: jd-\nui:\n  show_emoji: false\n  color_scheme: \"\"\ngit:\n  auto_fetch: true\n"
            "unknown: 1\n");
  auto r = env.Tandrel({"config"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, configOutput("jd-", "../", false, "default", "main", true, configPath()));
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
    EXPECT_EQ(r.out, "✗ Failed to load config: " + configPath() + ": " + c.reason + "\n");
  }
}

// A settings file that is no regular file, or too big to be one, is not read: the config
// command says why and every other command goes on with the defaults, at once. Each run
// is bounded in time (and memory, where no sanitizer needs the address space), so a
// regression fails here instead of hanging the suite or filling the machine.
TEST_F(ConfigInfo, ConfigFileThatIsNoSettingsFileIsNotRead) {
  auto bounded = [&](const std::vector<std::string>& args, const std::string& dir, const std::string& input = "") {
    std::string limit = "ulimit -v 4000000; ";
#if defined(__SANITIZE_ADDRESS__)
    limit.clear();
#endif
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
  const Case cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "not a regular file"},
      {"one byte over 1 MiB", [&] { comment(1024 * 1024 + 1); }, "larger than 1 MiB"},
      {"exactly 1 MiB", [&] { comment(1024 * 1024); }, ""},
  };
  testing_support::Repo repo(env, "proj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(env.home() + "/.tandrel");
    std::filesystem::create_directories(env.home() + "/.tandrel");
    c.make();

    auto shown = bounded({"config"}, env.home());
    EXPECT_EQ(shown.status, c.reason.empty() ? 0 : 1);
    EXPECT_EQ(shown.out, c.reason.empty() ? configOutput("feature/", "../", true, "default", "main", false, path)
                                          : "✗ Failed to load config: read " + path + ": " + c.reason + "\n");

    std::string slug = std::string("s-") + std::to_string(&c - cases);
    auto made = bounded({}, repo.path(), slug + "\n");
    EXPECT_EQ(made.status, 0);
    EXPECT_NE(made.out.find("✓ Created session: " + slug + "\nBranch: feature/" + slug + "\n"), std::string::npos)
        << made.out;
  }
}

TEST_F(ConfigInfo, ConfigPathPrintsThePathOnly) {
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
  EXPECT_EQ(env.Tandrel({"config"}, env.home()).out,
            configOutput("mine/", "../", true, "default", "main", false, configPath()));

  auto second = env.Tandrel({"config", "init"}, env.home());
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, created);
  EXPECT_EQ(ReadFile(configPath()), kDefaultFile);
  struct stat st {};
  ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ConfigInfo, InitFailureShowsTheCause) {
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
  EXPECT_EQ(r.out, infoOutput(env.home() + "/.tandrel", work / "some project", 0, 0));
}

TEST_F(ConfigInfo, InfoCountsRepositoryFoldersAndTheirEntries) {
  const std::string store = env.home() + "/.tandrel/worktrees";
  for (const char* session : {"add-login", "fix-crash", "docs"}) {
    std::filesystem::create_directories(store + "/proj/" + session + "/src");
  }
  WriteFile(store + "/proj/stray.txt", "x");
  WriteFile(store + "/stray-top.txt", "x");
  // A link to a folder is no repository folder.
  std::filesystem::create_directory_symlink(store + "/proj", store + "/linked");
  auto r = env.Tandrel({"info"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, infoOutput(env.home() + "/.tandrel", env.home(), 1, 4));
}

TEST_F(ConfigInfo, WithoutHomeEverythingIsRelative) {
  TempDir work;
  // Even a file right there is not read: without a home there is no settings file.
  WriteFile(work / ".tandrel/config.yaml", "ui: [\n");
  std::filesystem::create_directories(work / ".tandrel/worktrees/proj/one");
  env.Set("HOME", std::nullopt);

  EXPECT_EQ(env.Tandrel({"config", "path"}, work.path()).out, ".tandrel/config.yaml\n");
  EXPECT_EQ(env.Tandrel({"config"}, work.path()).out,
            configOutput("feature/", "../", true, "default", "main", false, ".tandrel/config.yaml"));
  EXPECT_EQ(env.Tandrel({"config", "init"}, work.path()).out, "✗ Failed to create config: $HOME is not defined\n");
  EXPECT_EQ(env.Tandrel({"info"}, work.path()).out, infoOutput(".tandrel", work.path(), 1, 1));
}

// One printed line as a terminal shows it, colours as escape bytes: a line printed in a
// colour ends the colour before its line break; a formatted one ends it after.
std::string title(const std::string& t) { return "\x1b[35;1m" + t + "\x1b[0;22m\r\n"; }
std::string heading(const std::string& t) { return "\x1b[32m" + t + "\x1b[0m\r\n"; }
std::string infof(const std::string& t) { return "\x1b[34m" + t + "\r\n\x1b[0m"; }
std::string successf(const std::string& t) { return "\x1b[32m" + t + "\r\n\x1b[0m"; }
std::string errorf(const std::string& t) { return "\x1b[31m" + t + "\r\n\x1b[0m"; }
std::string plain(const std::string& t = "") { return t + "\r\n"; }

std::string onTerminal(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

TEST_F(ConfigInfo, ColoursOnATerminal) {
  const std::string path = configPath();
  const std::string home = env.home();
  auto run = [&](std::vector<std::string> args, int status = 0) {
    args.insert(args.begin(), testing_support::TandrelBin());
    PtyProcess p(env, args, home);
    EXPECT_EQ(p.Wait(), status);
    return p.Output();
  };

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

  EXPECT_EQ(
      run({"info"}),
      onTerminal({title("📊 tandrel Information"), plain(), heading("Paths:"),
                  infof("  Config directory: " + home + "/.tandrel"),
                  infof("  Worktrees stored in: " + home + "/.tandrel/worktrees"), plain(),
                  heading("Current Repository:"), infof("  Name: " + std::filesystem::path(home).filename().string()),
                  infof("  Path: " + home), plain(), heading("Statistics:"), infof("  Total repositories: 0"),
                  infof("  Total worktrees: 0"), plain(), heading("Version:"), infof("  tandrel: 1.0.0")}));
}

}  // namespace
