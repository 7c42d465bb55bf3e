// Commands run in the test process with their output caught: each sink gets what the
// built program writes to its stream, and nothing reaches the process's own streams.
#include "support/in_process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/harness.h"
#include "support/scoped_env.h"
#include "version/version.h"

namespace {

using testing_support::Printed;
using testing_support::TestEnv;

// Runs whole commands inside the test process through RunInProcess and compares exit status,
// output and error text with what is expected. Each case starts from a home folder without
// settings, or with just the settings it names. The process's real stdout and stderr are captured
// around the call, so text that goes past the sinks is noticed. The long expected texts are kept
// in the constants and the function below.
const char kVersionHelp[] =
    "Show detailed version information including build details and runtime information.\n"
    "\n"
    "Usage:\n"
    "  tandrel version [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for version\n";

// Ends with one more empty line than the help text above, as the usage printed after a parser
// error does.
const char kConfigUsage[] =
    "Usage:\n"
    "  tandrel config [flags]\n"
    "  tandrel config [command]\n"
    "\n"
    "Available Commands:\n"
    "  init        Create default config file\n"
    "  path        Show config file path\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for config\n"
    "\n"
    "Use \"tandrel config [command] --help\" for more information about a command.\n"
    "\n";

// The defaults as `config` shows them, except for the emoji setting, which the case using this
// turns off. Only the path varies between runs.
std::string configShown(const std::string& path) {
  return "tandrel Configuration\n"
         "\n"
         "Branch:\n"
         "  Prefix: feature/\n"
         "\n"
         "Worktree:\n"
         "  Relative path: ../\n"
         "\n"
         "UI:\n"
         "  Show emoji: false\n"
         "  Color scheme: default\n"
         "\n"
         "Git:\n"
         "  Default branch: main\n"
         "  Auto fetch: false\n"
         "\n"
         "Config file: " +
         path + "\n";
}

TEST(InProcess, HandlersAndParserWriteToTheSinks) {
  TestEnv env;
  // Not used by name again, but it has to live until the last case has run.
  testing_support::InProcessHome home(env);
  const std::string path = env.home() + "/.tandrel/config.yaml";
  struct Case {
    const char* name;
    const char* settings;  // nullptr: no settings file
    std::vector<std::string> args;
    Printed want;
  };
  const Case cases[] = {
      {"a handler's line", nullptr, {"version"}, {0, version::Get().String() + "\n", ""}},
      {"a value for scripts", nullptr, {"config", "path"}, {0, path + "\n", ""}},
      {"help", nullptr, {"help", "version"}, {0, kVersionHelp, ""}},
      {"a parser error",
       nullptr,
       {"config", "--bogus"},
       {1, "", std::string("Error: unknown flag: --bogus\n") + kConfigUsage}},
      {"a failure the handler reports",
       "ui:\n  show_emoji: sometimes\n",
       {"config"},
       {1, "✗ Failed to load config: " + path + ": line 2: ui.show_emoji must be true or false, not \"sometimes\"\n",
        ""}},
      {"settings warnings apart from the output, both without signs",
       "ui:\n  show_emoji: false\ncolors: 1\n",
       {"config"},
       {0, configShown(path), path + ":3: unknown setting \"colors\", ignored\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the settings of the case before, so that a case without settings really has none.
    std::filesystem::remove_all(env.home() + "/.tandrel");
    if (c.settings != nullptr) testing_support::WriteFile(path, c.settings);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Printed got = testing_support::RunInProcess(c.args);
    // Both captures end before the checks below; otherwise the message of a failed check would
    // itself be captured.
    std::string leakedOut = testing::internal::GetCapturedStdout();
    std::string leakedErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(leakedOut + leakedErr, "");
    EXPECT_EQ(got.status, c.want.status);
    EXPECT_EQ(got.out, c.want.out);
    EXPECT_EQ(got.err, c.want.err);
  }
}

}  // namespace
