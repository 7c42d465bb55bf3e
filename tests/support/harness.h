// Test support: temporary folders, a temporary HOME, git repositories, and running the
// built program with given input, folder and environment.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace testing_support {

// The separator the platform joins paths with: "/", or "\" on Windows.
char PathSeparator();

// A fresh folder under $TMPDIR (real path, no links), deleted when the test passed and
// kept when it failed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view rel) const { return path_ + PathSeparator() + std::string(rel); }

 private:
  std::string path_;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

// The environment a test runs programs in: a temporary HOME with a .gitconfig
// (identity, default branch main), GIT_CONFIG_NOSYSTEM=1, PATH, and nothing of the
// program's own or the colour variables unless a test sets them.
class TestEnv {
 public:
  TestEnv();
  const std::string& home() const { return home_; }
  // Sets (or, with nullopt, removes) a variable for every later run.
  void Set(const std::string& name, std::optional<std::string> value);
  // Puts a folder in front of PATH.
  void PrependPath(const std::string& dir);
  std::vector<std::string> Vars() const;
  // Where `program` is found on this environment's PATH; the name as given when it is
  // a path or is not found.
  std::string LookPath(const std::string& program) const;
  // Whether the environment's PATH holds a program of this name.
  bool OnPath(const std::string& program) const;

  // Runs a program (looked up on PATH) in `dir` with `input` on standard input.
  RunResult Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& input = "") const;
  // Runs the built tandrel.
  RunResult Tandrel(const std::vector<std::string>& args, const std::string& dir,
                    const std::string& input = "") const;
  // Runs git and fails the test when it fails; returns its standard output, trimmed.
  std::string Git(const std::string& dir, const std::vector<std::string>& args) const;

 private:
  TempDir tmp_;
  std::string home_;
  std::map<std::string, std::string> vars_;
};

// A repository in its own folder (named `name`) with one commit on main.
class Repo {
 public:
  Repo(const TestEnv& env, const std::string& name = "proj");
  const std::string& path() const { return path_; }
  // Writes a file (relative to `dir`, the repository when empty) with this content.
  void Write(const std::string& rel, const std::string& content, const std::string& dir = "") const;
  // Stages everything in `dir` (the repository when empty) and commits.
  void Commit(const std::string& message, const std::string& dir = "") const;
  std::string Git(const std::vector<std::string>& args, const std::string& dir = "") const;

 private:
  const TestEnv& env_;
  TempDir tmp_;
  std::string path_;
};

// `words` as the null-ended array of C strings that exec and spawn take; it points into
// `words`, which must outlive it.
std::vector<char*> CStrings(std::vector<std::string>& words);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, int mode = 0644);
std::string TandrelBin();
// A file in the folder of the running test program (the Windows tests' small fixture
// programs are built there).
std::string BesideTestProgram(const std::string& name);

}  // namespace testing_support
