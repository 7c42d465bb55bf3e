// Test support: stop points made of two named pipes, and the programs that wait at them.
#include "support/stop_point.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/process.h"

namespace testing_support {

StopPoint::StopPoint() {
  for (const char* name : {"reached", "go"}) {
    if (::mkfifo((dir_ / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
}

std::string StopPoint::Script() const {
  // "go" is opened first (read and write, so the open does not wait): once the test has
  // read "reached", its write to "go" cannot find the pipe without a reader.
  const std::string d = "'" + dir_.path() + "'";
  return "if [ ! -e " + d + "/used ]; then\n  : > " + d + "/used\n  echo $$ > " + d + "/pid\n  exec 3<> " + d +
         "/go\n  printf x > " + d + "/reached\n  read _ <&3\n  exec 3<&-\nfi\n";
}

pid_t StopPoint::Pid() const { return static_cast<pid_t>(std::atol(ReadFile(dir_ / "pid").c_str())); }

bool StopPoint::WaitReached(int timeoutMs) {
  return WaitReachedWhile([] { return true; }, timeoutMs);
}

bool StopPoint::WaitReachedWhile(const std::function<bool()>& keepWaiting, int timeoutMs) {
  // Open throughout: a stop that opened the pipe must find its reader still there when
  // it writes.
  int fd = ::open((dir_ / "reached").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr int kSliceMs = 20;
  bool got = false;
  for (int waited = 0; waited < timeoutMs; waited += kSliceMs) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    if (::poll(&p, 1, kSliceMs) == 1) {
      got = ::read(fd, &byte, 1) == 1;
      break;
    }
    if (!keepWaiting()) break;
  }
  ::close(fd);
  return got;
}

void StopPoint::Release() {
  int fd = ::open((dir_ / "go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  (void)!::write(fd, "\n", 1);
  ::close(fd);
}

void StopGitAt(TestEnv& env, const std::string& args, const StopPoint& stop, const TempDir& binDir) {
  std::string realGit = platform::LookPath("git");
  if (realGit.empty()) throw std::runtime_error("git is not on PATH");
  WriteFile(
      binDir / "git",
      "#!/bin/sh\ncase \"$*\" in\n'" + args + "'*)\n" + stop.Script() + ";;\nesac\nexec '" + realGit + "' \"$@\"\n",
      0755);
  env.PrependPath(binDir.path());
}

void StopInPostCheckout(const Repo& repo, const StopPoint& stop) {
  WriteFile(repo.path() + "/.git/hooks/post-checkout", "#!/bin/sh\n" + stop.Script(), 0755);
}

void StopInSmudge(const Repo& repo, const StopPoint& stop, const std::string& pattern) {
  const std::string script = repo.path() + "/.git/stop-smudge";
  WriteFile(script, "#!/bin/sh\n" + stop.Script() + "exec cat\n", 0755);
  WriteFile(repo.path() + "/.git/info/attributes", pattern + " filter=stop\n");
  repo.Git({"config", "filter.stop.smudge", script});
}

}  // namespace testing_support
