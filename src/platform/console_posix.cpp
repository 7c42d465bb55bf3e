// The process's start on POSIX: arguments and terminals need nothing done; a closed
// output must not end the process.
#include <signal.h>

#include "platform/console.h"

namespace platform {

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void SetUpConsole() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool StartedFromDesktop() { return false; }

}  // namespace platform
