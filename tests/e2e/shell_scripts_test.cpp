// The shell scripts: the files under src/shell/ as they stand and every script the
// program prints from them pass the shells' own syntax checks and shellcheck, and the
// printed scripts are the bytes they were when the scripts moved into files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::TestEnv;

// The checks of one shell's scripts: its own parser, and shellcheck for bash.
std::vector<std::vector<std::string>> checksFor(const std::string& shell) {
  if (shell == "bash") return {{"bash", "-n"}, {"shellcheck", "--shell=bash", "-"}};
  if (shell == "zsh") return {{"zsh", "-n"}};
  if (shell == "fish") return {{"fish", "--no-config", "-n"}};
  return {};  // no PowerShell on the machines that test
}

void expectPasses(const TestEnv& env, const std::string& shell, const std::string& what, const std::string& script) {
  for (const std::vector<std::string>& check : checksFor(shell)) {
    SCOPED_TRACE(what + ": " + check[0]);
    if (!env.OnPath(check[0])) {
      ADD_FAILURE() << check[0] << " is not installed (scripts/deps)";
      continue;
    }
    RunResult r = env.Run(check, env.home(), script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

TEST(ShellScripts, SourceFilesPassTheShellsOwnChecks) {
  TestEnv env;
  const std::pair<const char*, const char*> extensions[] = {{".bash", "bash"}, {".zsh", "zsh"}, {".fish", "fish"}};
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TANDREL_SOURCE_DIR) / "src/shell")) {
    for (const auto& [extension, shell] : extensions) {
      if (entry.path().extension() != extension) continue;
      ++files;
      expectPasses(env, shell, entry.path().filename().string(), testing_support::ReadFile(entry.path().string()));
    }
  }
  EXPECT_GE(files, 11u);
}

// The scripts with their holes filled in, with and without descriptions.
TEST(ShellScripts, PrintedScriptsPassTheShellsOwnChecks) {
  TestEnv env;
  for (const std::string shell : {"bash", "zsh", "fish"}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"shell-init", shell}, {"completion", shell}, {"completion", shell, "--no-descriptions"}}) {
      RunResult r = env.Tandrel(args, env.home());
      ASSERT_EQ(r.status, 0) << r.err;
      expectPasses(env, shell, testing::PrintToString(args), r.out);
    }
  }
}

// A script's bytes change only when its file does: whatever the checkout's line ends,
// nothing is lost or added on the way into the program.
TEST(ShellScripts, PrintedScriptsKeepTheirBytes) {
  TestEnv env;
  struct Case {
    std::vector<std::string> args;
    const char* sha256;
  };
  const Case cases[] = {
      {{"shell-init", "bash"}, "d90b117a14bea1590a713d654cec47f592592ef25c7fa45dcdf1618a418054e6"},
      {{"shell-init", "zsh"}, "52802b23ef6e8d3cc2d2c25a1981596eb2bfeec816b2ca53d79018f966ad2473"},
      {{"shell-init", "fish"}, "b9e6a1e288efc5c27cf1aaa6d6514683e3fcdad4699e8482a220e6144fafe4b1"},
      {{"shell-init", "powershell"}, "c796537fd3d275819f4ceb0b7b237422429770ec143cf25c84dfdae352d91a8f"},
      {{"completion", "bash"}, "a9188e41fb60e60f26152c469ecec91d31f006369a9e898b285af52e464161cd"},
      {{"completion", "zsh"}, "a20f2dd184c8590f005ec902fb35389f0a5d1f4733b957e6589dedb480e56e32"},
      {{"completion", "fish"}, "1d722ffdccc62019095337d15a7254eda6ef1a820d1fb400006110cad6d2c799"},
      {{"completion", "powershell"}, "daa45759db2e3ec234f42e2c4c51acbbd9e9a708023f60a2cdc2453e177d4da2"},
      {{"completion", "bash", "--no-descriptions"}, "9f0da836b5bbe42c28b2c2fe7293612a1c22859c0f47da51683101fb5f208840"},
      {{"completion", "zsh", "--no-descriptions"}, "864cfdb6ca1edf44e260aa5334c472f4b264aa86e1b8a38d62cd2096c7647a16"},
      {{"completion", "fish", "--no-descriptions"}, "80723ff2715fcee128ad2bfcdacd9ca3fd225544a20ddfd68bf914165e9afcde"},
      {{"completion", "powershell", "--no-descriptions"},
       "2dfcdad619c5dabb68bebe0c163af3eecab8fafa56e9c56a5446e85269c1d510"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult script = env.Tandrel(c.args, env.home());
    ASSERT_EQ(script.status, 0) << script.err;
    RunResult sum = env.Run({"sha256sum"}, env.home(), script.out);
    ASSERT_EQ(sum.status, 0) << sum.err;
    EXPECT_EQ(sum.out.substr(0, sum.out.find(' ')), c.sha256);
  }
}

}  // namespace
