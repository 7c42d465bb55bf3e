// Entry point: builds the command tree and runs it over the process's arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  platform::SetUpConsole();
  platform::MakeHomeAbsolute();
  std::vector<std::string> args = platform::CommandLineArgs(argc, argv);
  int status = cmd::Execute(args);
  std::fflush(stdout);
  // A command that was interrupted undid its work first; the exit status still tells.
  platform::ExitIfInterrupted();
  return status;
}
