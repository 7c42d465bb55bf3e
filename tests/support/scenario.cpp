// Fresh-process scenarios of the test programs.
#include "support/scenario.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

bool RunScenarioIfAsked(std::string_view name, void (*body)()) {
  const char* asked = std::getenv(kScenarioVar);
  if (asked == nullptr || name != asked) return false;
  body();
  std::fflush(stdout);
  // Leave before the test framework starts printing.
  ::_exit(0);
}

std::string SelfExe() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace testing_support
