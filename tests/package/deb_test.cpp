// The Debian package as a user gets it: unpacked into a folder that stands for /, its
// program run, its manual page linted, and its completion scripts loaded by real shells
// from the folders each shell searches. The package.deb test makes the package first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "support/harness.h"
#include "support/pty.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyProcess;
using testing_support::TempDir;
using testing_support::TestEnv;

// The files the package installs, by their path under /, sorted.
const std::vector<std::string> kFiles = {
    "usr/bin/tandrel",
    "usr/share/bash-completion/completions/tandrel",
    "usr/share/doc/tandrel/changelog.gz",
    "usr/share/doc/tandrel/copyright",
    "usr/share/fish/vendor_completions.d/tandrel.fish",
    "usr/share/lintian/overrides/tandrel",
    "usr/share/man/man1/tandrel.1.gz",
    "usr/share/zsh/vendor-completions/_tandrel",
};

std::string debFile() {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(TANDREL_PACKAGE_DIR, ec)) {
    if (entry.path().extension() == ".deb") found.push_back(entry.path().string());
  }
  EXPECT_EQ(found.size(), 1u) << "packages in " << TANDREL_PACKAGE_DIR;
  return found.empty() ? "" : found.front();
}

// Every file and link under `root`, with its permission bits and its content.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory()) continue;
    struct stat st{};
    ::lstat(it->path().c_str(), &st);
    std::string rel = fs::relative(it->path(), root).string();
    files[rel] = std::to_string(st.st_mode & 07777) + " " + testing_support::ReadFile(it->path().string());
  }
  return files;
}

std::vector<std::string> names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> out;
  for (const auto& [name, _] : files) out.push_back(name);
  return out;
}

// A test environment with the package unpacked into root(), whose usr/bin comes first
// on PATH.
class Unpacked : public TestEnv {
 public:
  Unpacked() {
    root_ = dir_.path() + "/root";
    fs::create_directories(root_);
    auto r = Run({"dpkg-deb", "-x", debFile(), root_}, home());
    EXPECT_EQ(r.status, 0) << r.err;
    PrependPath(root_ + "/usr/bin");
  }
  const std::string& root() const { return root_; }

 private:
  TempDir dir_;
  std::string root_;
};

TEST(Deb, ControlFields) {
  TestEnv env;
  std::string deb = debFile();
  auto arch = env.Run({"dpkg", "--print-architecture"}, env.home());
  auto r = env.Run({"dpkg-deb", "-f", deb, "Package", "Version", "Architecture", "Maintainer", "Depends",
                    "Recommends", "Section"},
                   env.home());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("Package: tandrel\nVersion: ") + TANDREL_DEB_VERSION_VALUE + "\nArchitecture: " +
                       arch.out + "Maintainer: " + TANDREL_MAINTAINER_VALUE +
                       "\nDepends: git\nRecommends: gh\nSection: vcs\n");
  r = env.Run({"dpkg-deb", "-f", deb, "Description"}, env.home());
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Manage development sessions across git worktrees");
  EXPECT_NE(r.out.find("\n a git worktree with its own branch"), std::string::npos) << r.out;
}

// The package holds what `cmake --install --strip` puts under /usr, file for file and
// byte for byte; another prefix puts zsh's script in site-functions.
TEST(Deb, HoldsExactlyTheInstalledFiles) {
  Unpacked env;
  std::map<std::string, std::string> packaged = tree(env.root());
  EXPECT_EQ(names(packaged), kFiles);

  TempDir installed;
  env.Set("DESTDIR", installed.path());
  auto r = env.Run({TANDREL_CMAKE_COMMAND, "--install", TANDREL_BUILD_DIR, "--prefix", "/usr", "--strip"}, env.home());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(tree(installed.path()) == packaged) << testing::PrintToString(names(tree(installed.path())));

  env.Set("DESTDIR", std::nullopt);
  TempDir local;
  r = env.Run({TANDREL_CMAKE_COMMAND, "--install", TANDREL_BUILD_DIR, "--prefix", local.path()}, env.home());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(names(tree(local.path())),
            (std::vector<std::string>{"bin/tandrel", "share/bash-completion/completions/tandrel",
                                      "share/doc/tandrel/changelog.gz", "share/doc/tandrel/copyright",
                                      "share/fish/vendor_completions.d/tandrel.fish",
                                      "share/lintian/overrides/tandrel", "share/man/man1/tandrel.1.gz",
                                      "share/zsh/site-functions/_tandrel"}));
}

// What Debian's policy asks of a package: the program stripped, the copyright file, and
// the changelog (the package is native) in Debian's format, compressed with gzip -9n.
TEST(Deb, FollowsDebianPolicy) {
  Unpacked env;
  auto r = env.Run({"readelf", "--sections", "--wide", env.root() + "/usr/bin/tandrel"}, env.home());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find(".symtab"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(".debug"), std::string::npos) << r.out;

  EXPECT_EQ(testing_support::ReadFile(env.root() + "/usr/share/doc/tandrel/copyright"),
            testing_support::ReadFile(std::string(TANDREL_SOURCE_DIR) + "/packaging/debian/copyright"));

  const std::string changelog = env.root() + "/usr/share/doc/tandrel/changelog.gz";
  r = env.Run({"gzip", "-dc", changelog}, env.home());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            std::string("tandrel (") + TANDREL_DEB_VERSION_VALUE + ") unstable; urgency=medium");
  r = env.Run({"dpkg-parsechangelog", "-l", "-", "-S", "Version"}, env.home(), r.out);
  EXPECT_EQ(r.out, std::string(TANDREL_DEB_VERSION_VALUE) + "\n") << r.err;
  // gzip's header: no file name (flags 0), no time, and "slowest, best" (2) as -9 writes.
  std::string gz = testing_support::ReadFile(changelog);
  ASSERT_GE(gz.size(), 10u);
  EXPECT_EQ(gz.substr(3, 6), std::string("\0\0\0\0\0\x02", 6));
}

// Packages the build again into `out` under the file-creation mask `mask`; the package's
// path.
std::string packageAgain(const TestEnv& env, const std::string& out, const std::string& mask) {
  auto r = env.Run({"sh", "-c", "umask \"$1\" && cd \"$2\" && exec \"$3\" -G DEB --config \"$2/CPackConfig.cmake\" -B \"$4\"",
                    "sh", mask, TANDREL_BUILD_DIR, TANDREL_CPACK_COMMAND, out},
                   env.home());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return out + "/" + fs::path(debFile()).filename().string();
}

// Every time in the package is the commit's and every owner root, so packaging the same
// build again gives the same bytes. The archives inside are the same whatever the
// builder's file-creation mask (only the outer archive's member modes follow it).
TEST(Deb, SameBytesEveryTime) {
  TestEnv env;
  env.Set("TZ", "UTC");
  const std::string deb = debFile();
  TempDir again, masked;
  EXPECT_TRUE(testing_support::ReadFile(deb) == testing_support::ReadFile(packageAgain(env, again.path(), "022")));
  std::string strict = packageAgain(env, masked.path(), "077");
  for (const char* member : {"debian-binary", "control.tar.gz", "data.tar.gz"}) {
    SCOPED_TRACE(member);
    auto first = env.Run({"ar", "p", deb, member}, env.home());
    auto second = env.Run({"ar", "p", strict, member}, env.home());
    EXPECT_EQ(first.status, 0);
    EXPECT_TRUE(first.out == second.out);
  }

  const std::string epoch = std::string("@") + TANDREL_SOURCE_DATE_EPOCH_VALUE;
  std::string fileTime = env.Run({"date", "-u", "-d", epoch, "+%Y-%m-%d %H:%M:%S"}, env.home()).out;
  std::string memberTime = env.Run({"date", "-u", "-d", epoch, "+%b %e %H:%M %Y"}, env.home()).out;
  fileTime.pop_back();
  memberTime.pop_back();
  auto r = env.Run({"ar", "tv", deb}, env.home());
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream members(r.out);
  int count = 0;
  for (std::string line; std::getline(members, line); ++count) {
    EXPECT_NE(line.find(" 0/0 "), std::string::npos) << line;
    EXPECT_NE(line.find(memberTime), std::string::npos) << line << " is not at " << memberTime;
  }
  EXPECT_EQ(count, 3) << r.out;
  for (const char* part : {"--ctrl-tarfile", "--fsys-tarfile"}) {
    r = env.Run({"sh", "-c", "dpkg-deb \"$1\" \"$2\" | tar -tv --numeric-owner --full-time", "sh", part, deb},
                env.home());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.find(" 0/0 "), std::string::npos) << line;
      EXPECT_NE(line.find(fileTime), std::string::npos) << line << " is not at " << fileTime;
      // Folders are 0755 and files 0644 or 0755, whatever the mask was.
      EXPECT_TRUE(line.rfind("drwxr-xr-x", 0) == 0 || line.rfind("-rw-r--r--", 0) == 0 ||
                  line.rfind("-rwxr-xr-x", 0) == 0)
          << line;
    }
  }
}

// lintian finds no error in the package; what it is told to accept is in the package's
// own overrides, each with its reason.
TEST(Deb, LintianFindsNoErrors) {
  TestEnv env;
  if (!env.OnPath("lintian")) GTEST_SKIP() << "lintian is not installed (scripts/deps installs it)";
  auto r = env.Run({"lintian", "--fail-on", "error", "--display-level", ">=warning", debFile()}, env.home());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
}

// The unpacked program runs and names the commit it was built from.
TEST(Deb, ProgramNamesItsCommit) {
  Unpacked env;
  auto r = env.Run({"tandrel", "version"}, env.home());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string prefix = "(commit: ";
  size_t at = r.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << r.out;
  std::string commit = r.out.substr(at + prefix.size(), r.out.find(',', at) - at - prefix.size());

  auto top = env.Run({"git", "rev-parse", "--show-toplevel"}, TANDREL_SOURCE_DIR);
  if (top.status != 0 || fs::path(top.out.substr(0, top.out.size() - 1)) != fs::canonical(TANDREL_SOURCE_DIR)) {
    EXPECT_EQ(commit, "unknown") << "the source is not a clone";
    return;
  }
  std::string head = env.Git(TANDREL_SOURCE_DIR, {"rev-parse", "HEAD"});
  EXPECT_GE(commit.size(), 7u) << r.out;
  EXPECT_EQ(head.rfind(commit, 0), 0u) << r.out << " is not HEAD, " << head;
}

TEST(Deb, ManualPageLintsClean) {
  Unpacked env;
  std::string gz = env.root() + "/usr/share/man/man1/tandrel.1.gz";
  auto r = env.Run({"gzip", "-dc", gz}, env.home());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = env.home() + "/tandrel.1";
  testing_support::WriteFile(page, r.out);

  r = env.Run({"groff", "-ww", "-man", "-Tutf8", "-z", page}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (env.OnPath("mandoc")) {
    r = env.Run({"mandoc", "-Tlint", page}, env.home());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
  // man finds the page by its name in the package's folder, and shows it without a warning.
  env.Set("MANWIDTH", "80");
  r = env.Run({"man", "-M", env.root() + "/usr/share/man", "-w", "tandrel"}, env.home());
  EXPECT_EQ(r.out, gz + "\n") << r.err;
  r = env.Run({"man", "--warnings", "-M", env.root() + "/usr/share/man", "tandrel"}, env.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("tandrel checkout <branch> [flags]"), std::string::npos) << r.out;
}

// Types a line with a tab into an interactive shell, in which a function of the program's
// name shows what the completed line would run; the scripts still ask the program itself.
void expectCompletes(PtyProcess& shell, const std::string& setup) {
  shell.Write(setup + "; echo READY\"\"1\n");
  ASSERT_TRUE(shell.WaitFor("READY1")) << shell.Output();
  shell.Write("tandrel sw\t\n");
  EXPECT_TRUE(shell.WaitFor("RAN:switch.")) << shell.Output();
  shell.Write("exit\n");
  EXPECT_EQ(shell.Wait(), 0);
}

// Each shell's own loading: bash-completion looks in <data dir>/bash-completion/completions
// for each of XDG_DATA_DIRS, which is /usr/local/share:/usr/share when unset.
TEST(Deb, BashLoadsItsCompletion) {
  Unpacked env;
  const std::string loader = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(loader)) GTEST_SKIP() << "bash-completion is not installed";
  env.Set("XDG_DATA_DIRS", env.root() + "/usr/share");
  PtyProcess bash(env, {"bash", "--norc", "--noprofile", "-i"}, env.home(), 24, 120);
  expectCompletes(bash, "PS1='$ '; source " + loader + "; tandrel() { echo \"RAN:$*.\"; }");
}

// zsh's own fpath holds Debian's vendor-completions folder.
TEST(Deb, ZshLoadsItsCompletion) {
  Unpacked env;
  if (!env.OnPath("zsh")) GTEST_SKIP() << "zsh is not installed";
  auto r = env.Run({"zsh", "-f", "-c", "print -rl -- $fpath"}, env.home());
  EXPECT_NE(("\n" + r.out).find("\n/usr/share/zsh/vendor-completions\n"), std::string::npos) << r.out;
  PtyProcess zsh(env, {"zsh", "-f", "-i"}, env.home(), 24, 120);
  expectCompletes(zsh, "PS1='%% '; fpath=(" + env.root() +
                           "/usr/share/zsh/vendor-completions $fpath); autoload -U compinit; compinit -u -D; "
                           "tandrel() { print -r -- \"RAN:$*.\" }");
}

// fish looks in fish/vendor_completions.d of its own data folder and of XDG_DATA_DIRS.
TEST(Deb, FishLoadsItsCompletion) {
  Unpacked env;
  if (!env.OnPath("fish")) GTEST_SKIP() << "fish is not installed";
  auto r = env.Run({"fish", "-c", "printf '%s\\n' $fish_complete_path"}, env.home());
  EXPECT_NE(("\n" + r.out).find("\n/usr/share/fish/vendor_completions.d\n"), std::string::npos) << r.out;
  env.Set("XDG_DATA_DIRS", env.root() + "/usr/share");
  r = env.Run({"fish", "-c", "complete -C 'tandrel sw'"}, env.home());
  EXPECT_EQ(r.out, "switch\tSwitch to a specific session\n") << r.err;
}

}  // namespace
