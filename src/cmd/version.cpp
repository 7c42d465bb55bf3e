// The version command: the build's version line.
#include "version/version.h"

#include "cmd/commands.h"
#include "ui/console.h"

namespace cmd {
namespace {

// Builds a command that accepts no arguments (rule None, count 0) and, when run, prints the
// version record's String() as plain text through the console helper.
void printVersion(cli::Command&, const std::vector<std::string>&) { ui::PlainLine(version::Get().String()); }

}  // namespace

std::unique_ptr<cli::Command> newVersionCmd() {
  return makeCommand("version", "Show version information",
                     "Show detailed version information including build details and runtime information.",
                     cli::ArgRule::None, 0, printVersion);
}

}  // namespace cmd
