// Test support for in-process runs: scoped variables, a temporary HOME, a recording git.
#include "support/scoped_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/env.h"
#include "platform/process.h"

namespace testing_support {

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) platform::SetEnv(it->first, it->second);
}

void ScopedEnv::Set(const std::string& name, std::optional<std::string> value) {
  std::optional<std::string> old;
  if (platform::HasEnv(name.c_str())) old = platform::Getenv(name.c_str());
  saved_.emplace_back(name, old);
  platform::SetEnv(name, value);
}

InProcessHome::InProcessHome(const TestEnv& env) {
  vars_.Set("HOME", env.home());
  vars_.Set("GIT_CONFIG_NOSYSTEM", "1");
  vars_.Set("GIT_CONFIG_GLOBAL", env.home() + "/.gitconfig");
  // git's messages are read as text in places; keep them in English.
  vars_.Set("LC_ALL", "C");
  vars_.Set("LANGUAGE", std::nullopt);
}

GitRecorder::GitRecorder(const std::string& refuse) : log_(dir_ / "runs.log") {
  writeScript(refuse);
  const char* path = std::getenv("PATH");
  vars_.Set("PATH", dir_.path() + ":" + (path != nullptr ? path : ""));
}

GitRecorder::GitRecorder(TestEnv& env, const std::string& refuse) : log_(dir_ / "runs.log") {
  writeScript(refuse);
  env.PrependPath(dir_.path());
}

void GitRecorder::writeScript(const std::string& refuse) const {
  std::string realGit = platform::LookPath("git");
  if (realGit.empty()) throw std::runtime_error("git is not on PATH");
  std::string script = "#!/bin/sh\nprintf '%s\\036' \"$*\" >> '" + log_ + "'\n";
  if (!refuse.empty()) {
    script += "case \"$*\" in '" + refuse + "'*) echo 'fatal: refused by test' >&2; exit 128;; esac\n";
  }
  script += "exec '" + realGit + "' \"$@\"\n";
  WriteFile(dir_ / "git", script, 0755);
}

std::vector<std::string> GitRecorder::Take() {
  std::vector<std::string> runs;
  std::ifstream in(log_);
  // Runs end with the record separator, as an argument may hold line breaks.
  for (std::string run; std::getline(in, run, '\036');) runs.push_back(run);
  in.close();
  WriteFile(log_, "", 0644);
  return runs;
}

}  // namespace testing_support
