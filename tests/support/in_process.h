// Test support for running tandrel's commands in the test process itself, with what they
// print caught in strings instead of written to the process's streams.
#pragma once

#include <string>
#include <vector>

#include "ui/style.h"

namespace testing_support {

struct Printed {
  int status = 0;
  std::string out;  // messages, help and the parser's own commands' output
  std::string err;  // the warnings and parser errors meant for standard error
};

// Runs the program's command tree on `args` (the words after its name), as the program
// does, with both sinks strings that `env` describes (by default a pipe: no colour).
// The settings it applies for the run (emoji) and a failure it reported are put back
// afterwards. Point HOME somewhere temporary first (InProcessHome).
Printed RunInProcess(const std::vector<std::string>& args, const ui::StyleEnv& env = {});

}  // namespace testing_support
