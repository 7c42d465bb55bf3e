// The process's start on POSIX: arguments and terminals need nothing done.
#include "platform/console.h"

namespace platform {

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void SetUpConsole() {}

bool StartedFromDesktop() { return false; }

}  // namespace platform
