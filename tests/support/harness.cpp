// Test support: temporary folders, the test environment and program runs (the parts
// every system shares).
#include "support/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

// Holds the part of the test support that does not depend on the system. TestEnv keeps its
// variables in a map that Vars turns into NAME=value strings; Tandrel and Git put the program's
// name in front of their arguments and go through Run. Repo does its setup and commits through
// TestEnv's Git, so a git error there marks the test failed. A TempDir looks at the current test's
// result as it is destroyed, and prints the path of a folder it keeps.
TempDir::~TempDir() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  if (info != nullptr && info->result()->Failed()) {
    std::fprintf(stderr, "kept temporary folder %s\n", path_.c_str());
    return;
  }
  // With an error_code, a removal that fails is ignored instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TestEnv::Set(const std::string& name, std::optional<std::string> value) {
  if (value) {
    vars_[name] = *value;
  } else {
    vars_.erase(name);
  }
}

std::vector<std::string> TestEnv::Vars() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : vars_) out.push_back(k + "=" + v);
  return out;
}

RunResult TestEnv::Tandrel(const std::vector<std::string>& args, const std::string& dir,
                           const std::string& input) const {
  std::vector<std::string> argv{TandrelBin()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, dir, input);
}

std::string TestEnv::Git(const std::string& dir, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = Run(argv, dir);
  // EXPECT_EQ records the failure and goes on, so callers still get whatever git printed.
  EXPECT_EQ(r.status, 0) << "git failed in " << dir << ": " << r.out << r.err;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// One-letter parts put the separator at index 1, as in "a/b".
char PathSeparator() {
  // Taken from the platform's own rules, so paths the tests write match the ones it makes.
  static const char separator = platform::JoinPath({"a", "b"})[1];
  return separator;
}

Repo::Repo(const TestEnv& env, const std::string& name) : env_(env) {
  path_ = tmp_ / name;
  fs::create_directories(path_);
  env_.Git(path_, {"init", "-q", "-b", "main"});
  Write("README.md", "hello\n");
  Commit("initial commit");
}

void Repo::Write(const std::string& rel, const std::string& content, const std::string& dir) const {
  WriteFile((dir.empty() ? path_ : dir) + PathSeparator() + rel, content);
}

void Repo::Commit(const std::string& message, const std::string& dir) const {
  std::string where = dir.empty() ? path_ : dir;
  env_.Git(where, {"add", "-A"});
  env_.Git(where, {"commit", "-q", "-m", message});
}

std::string Repo::Git(const std::vector<std::string>& args, const std::string& dir) const {
  return env_.Git(dir.empty() ? path_ : dir, args);
}

std::vector<char*> CStrings(std::vector<std::string>& words) {
  std::vector<char*> out;
  // One slot more than the words, for the closing null.
  out.reserve(words.size() + 1);
  // Taken by reference: pointers into a copy would dangle after each step.
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace testing_support
