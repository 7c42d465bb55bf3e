// Runs `git rev-parse --git-dir` through the process runner N times, so the runner's own
// cost per run can be set against git started directly.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: runner_driver COUNT [combined|silent]\n");
    return 2;
  }
  int count = std::atoi(argv[1]);
  platform::OutputMode mode = argc > 2 && std::strcmp(argv[2], "silent") == 0 ? platform::OutputMode::Silent
                                                                              : platform::OutputMode::Combined;
  for (int i = 0; i < count; ++i) {
    platform::ProcessResult r = platform::RunProcess("git", {"rev-parse", "--git-dir"}, "", mode);
    if (!r.ok()) {
      std::fprintf(stderr, "run %d: %s\n%s", i, r.error->Message().c_str(), r.output.c_str());
      return 1;
    }
  }
  return 0;
}
