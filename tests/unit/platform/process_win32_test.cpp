// The process runner on Windows: words arrive whole through the C runtime's splitting,
// exit status texts, output modes, the program search (PATHEXT, never the working
// folder), batch files, and cmd for the interpreter's own words.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/env.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/process_win32.h"
#include "support/harness.h"
#include "support/scoped_env.h"

namespace {

using platform::OutputMode;
using platform::RunProcess;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kPrintArgs = testing_support::BesideTestProgram("print_args.exe");

std::string bracketed(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += "[" + w + "]\n";
  return out;
}

void copyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Changes the process's working folder for one test.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir) : old_(*platform::CurrentDir()) {
    ::SetCurrentDirectoryA(dir.c_str());
  }
  ~ScopedCurrentDir() { ::SetCurrentDirectoryA(old_.c_str()); }

 private:
  std::string old_;
};

TEST(RunProcessWindows, WordsArriveWhole) {
  const std::vector<std::string> words = {
      "plain", "", "two words", "say \"hi\"", "C:\\dir\\", "a\\\\\"b", "trailing\\\\", "ünï 🚀", "%PATH%&echo x", "tab\there",
  };
  platform::ProcessResult r = RunProcess(kPrintArgs, words, "", OutputMode::Stdout);
  ASSERT_TRUE(r.ok()) << r.error->Message();
  EXPECT_EQ(r.output, bracketed(words));
}

TEST(RunProcessWindows, ExitStatusTexts) {
  struct Case {
    const char* status;
    const char* text;
  };
  const Case cases[] = {
      {"3", "exit status 3"},
      {"65535", "exit status 65535"},
      {"65536", "exit status 0x10000"},
      {"3221225786", "exit status 0xc000013a"},  // the status of a program ended by ctrl-c
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ScopedEnv env;
    env.Set("TEST_EXIT_STATUS", c.status);
    env.Set("TEST_STDERR", "why\n");
    platform::ProcessResult r = RunProcess(kPrintArgs, {"partial"}, "", OutputMode::Combined);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->Message(), c.text);
    EXPECT_EQ(r.output, "[partial]\nwhy\n");  // kept after the failure
  }
}

TEST(RunProcessWindows, OutputModes) {
  ScopedEnv env;
  env.Set("TEST_STDERR", "err\n");
  struct Case {
    OutputMode mode;
    const char* output;
  };
  const Case cases[] = {
      {OutputMode::Combined, "[out]\nerr\n"},
      {OutputMode::Stdout, "[out]\n"},
      {OutputMode::Silent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    platform::ProcessResult r = RunProcess(kPrintArgs, {"out"}, "", c.mode);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.output, c.output);
  }
  platform::ProcessResult r = RunProcess(kPrintArgs, {"out"}, "", OutputMode::Separate);
  EXPECT_EQ(r.output, "[out]\n");
  EXPECT_EQ(r.errorOutput, "err\n");
}

TEST(RunProcessWindows, WorkingFolderAndItsFailure) {
  TempDir dir;
  platform::ProcessResult r = RunProcess("cmd", {"/c", "cd"}, dir.path(), OutputMode::Stdout);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output, dir.path() + "\r\n");

  std::string missing = dir.path() + "\\missing";
  r = RunProcess(kPrintArgs, {}, missing, OutputMode::Combined);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message().rfind("chdir " + missing + ": ", 0), 0u) << r.error->Message();
}

// Runs may start from several threads at once (fanout's checks do): each gets its own
// child's output, and one ends as soon as its child does while another child lives on.
TEST(RunProcessWindows, RunsFromTwoThreadsEndEachWithItsOwnChild) {
  TempDir dir;
  const std::string first = dir / "first";
  const std::string second = dir / "second";
  auto waitStarted = [](const std::string& file) {
    for (int i = 0; i < 3000 && !std::filesystem::exists(file + ".started"); ++i) ::Sleep(10);
    return std::filesystem::exists(file + ".started");
  };
  auto run = [](const std::string& file) {
    return RunProcess(kPrintArgs, {"wait-for:" + file}, "", OutputMode::Stdout);
  };
  std::future<platform::ProcessResult> one = std::async(std::launch::async, run, first);
  bool firstStarted = waitStarted(first);
  std::future<platform::ProcessResult> two = std::async(std::launch::async, run, second);
  bool secondStarted = waitStarted(second);
  WriteFile(first, "");
  // Only a guard against hanging: the first run ends as soon as its child does.
  bool firstEndedAlone = one.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  WriteFile(second, "");
  EXPECT_TRUE(firstStarted && secondStarted);
  EXPECT_TRUE(firstEndedAlone) << "the first run waited for the second one";
  EXPECT_EQ(one.get().output, "[wait-for:" + first + "]\n");
  EXPECT_EQ(two.get().output, "[wait-for:" + second + "]\n");
}

TEST(RunProcessWindows, ProgramNotOnPath) {
  platform::ProcessResult r = RunProcess("no-such-program-here", {}, "", OutputMode::Combined);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "exec: \"no-such-program-here\": executable file not found in %PATH%");
}

TEST(LookPathWindows, TriesPathextInOrderAndNeverTheWorkingFolder) {
  TempDir bin, checkout;
  copyFile(kPrintArgs, bin / "tool.exe");
  WriteFile(bin / "tool.cmd", "@echo batch\r\n");
  copyFile(kPrintArgs, checkout / "planted.exe");

  ScopedEnv env;
  env.Set("PATHEXT", ".COM;.EXE;.BAT;.CMD");
  env.Set("PATH", bin.path());
  EXPECT_EQ(platform::LookPath("tool"), bin.path() + "\\tool.exe");
  EXPECT_EQ(platform::LookPath("TOOL.CMD"), bin.path() + "\\TOOL.CMD");  // an extension given is kept
  env.Set("PATHEXT", ".CMD;.EXE");
  EXPECT_EQ(platform::LookPath("tool"), bin.path() + "\\tool.cmd");

  // A program in the working folder is not found, not even through "." or a relative or
  // empty entry of PATH; the system's own search would have run it.
  ScopedCurrentDir cwd(checkout.path());
  for (const char* path : {"", ".", ";", ".\\", "..\\" }) {
    SCOPED_TRACE(path);
    env.Set("PATH", path);
    EXPECT_EQ(platform::LookPath("planted"), "");
  }
  env.Set("PATH", checkout.path());
  EXPECT_EQ(platform::LookPath("planted"), checkout.path() + "\\planted.exe");
  // Named with its folder, it is taken as named.
  EXPECT_EQ(platform::LookPath(".\\planted"), ".\\planted.exe");
}

TEST(RunProcessWindows, BatchFilesGetTheirWordsAndNothingRuns) {
  TempDir bin;
  copyFile(kPrintArgs, bin / "print_args.exe");
  WriteFile(bin / "show.cmd", "@echo off\r\n\"%~dp0print_args.exe\" %*\r\n");
  // No % here: Wine's cmd expands variables again in the text a batch file's %* stands
  // for, which Windows' cmd does not. The %% quoting itself is tested through cmd's command
  // line below.
  const std::vector<std::string> words = {"plain", "a b", "x&echo INJECTED>injected.txt", "^caret|pipe", "dir\\",
                                          "say \"hi\""};
  platform::ProcessResult r = RunProcess(bin / "show.cmd", words, bin.path(), OutputMode::Combined);
  ASSERT_TRUE(r.ok()) << r.error->Message() << r.output;
  EXPECT_EQ(r.output, bracketed(words));
  EXPECT_FALSE(platform::PathExists(bin / "injected.txt"));

  r = RunProcess(bin / "show.cmd", {"line\nbreak"}, bin.path(), OutputMode::Combined);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "fork/exec " + (bin / "show.cmd") + ": a batch file's arguments cannot hold line breaks");
}

TEST(ShellBuiltinWindows, CmdReadsTheJoinedWords) {
  TempDir dir;
  auto run = [&](const std::string& name, const std::vector<std::string>& args, OutputMode mode) {
    return platform::RunCommandLine(platform::CommandInterpreter(), platform::ShellBuiltinCommandLine(name, args),
                                    dir.path(), mode);
  };
  EXPECT_EQ(platform::ShellBuiltinCommandLine("echo", {"a b", "c"}), "cmd.exe /s /c \"echo a b c\"");
  platform::ProcessResult r = run("echo", {"a b", "c"}, OutputMode::Stdout);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output, "a b c\r\n");
  // cmd's own words ignore letter case.
  r = run("ECHO", {"loud"}, OutputMode::Stdout);
  EXPECT_EQ(r.output, "loud\r\n");
  r = run("type", {"missing.txt"}, OutputMode::Silent);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->Message(), "exit status 1");
}

}  // namespace

namespace {

TEST(CmdQuotingWindows, WordsPassThroughCmdUnexpandedAndNothingElseRuns) {
  TempDir dir;
  const std::vector<std::string> words = {
      "https://github.com/o/r/pull/1?a=1&b=2", "%PATH%", "100%", "x&echo INJECTED>injected.txt", "^|<>()!", "a b",
  };
  std::string line = "cmd.exe /d /s /c \"" + *platform::QuoteCmdArg(kPrintArgs);
  for (const std::string& w : words) line += " " + *platform::QuoteCmdArg(w);
  line += "\"";
  platform::ProcessResult r =
      platform::RunCommandLine(platform::CommandInterpreter(), line, dir.path(), OutputMode::Combined);
  ASSERT_TRUE(r.ok()) << r.error->Message() << r.output;
  EXPECT_EQ(r.output, bracketed(words));
  EXPECT_FALSE(platform::PathExists(dir / "injected.txt"));
}

}  // namespace

namespace {

// The address reaches start whole through cmd: the same line with a program that prints
// its words in start's place shows what start is handed.
TEST(BrowserWindows, TheAddressReachesStartWholeAndNothingElseRuns) {
  TempDir dir;
  const std::string address = "https://github.com/o/r/pull/1?a=1&b=%PATH%&c=^x|y!PATH!\"&echo INJECTED>injected.txt";
  std::optional<std::string> line = platform::BrowserCommandLine(address);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line,
            "cmd.exe /d /v:off /c start \"\" \"https://github.com/o/r/pull/1?a=1&b=%%cd:~,%PATH%%cd:~,%&c=^x|y!PATH!"
            "%%cd:~,%22&echo INJECTED>injected.txt\"");
  std::string shown = *line;
  shown.replace(shown.find("start \"\""), 8, *platform::QuoteCmdArg(kPrintArgs));
  platform::ProcessResult r =
      platform::RunCommandLine(platform::CommandInterpreter(), shown, dir.path(), OutputMode::Combined);
  ASSERT_TRUE(r.ok()) << r.error->Message() << r.output;
  EXPECT_EQ(r.output, "[https://github.com/o/r/pull/1?a=1&b=%PATH%&c=^x|y!PATH!%22&echo INJECTED>injected.txt]\n");
  EXPECT_FALSE(platform::PathExists(dir / "injected.txt"));
  EXPECT_FALSE(platform::BrowserCommandLine("https://x/\nrest").has_value());
}

}  // namespace
