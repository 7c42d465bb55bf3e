// Runs a piece of this test program in a fresh process: for output whose colour decision
// is made once per process (so each run needs its own process, its own standard output
// and its own environment).
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The variable that names the scenario a fresh process runs.
inline constexpr const char* kScenarioVar = "TANDREL_TEST_SCENARIO";

// Meant for a namespace-scope initialiser: when this process was started for `name`
// (TANDREL_TEST_SCENARIO=name), runs `body`, flushes standard output and ends the process
// with status 0 before any test runs. Otherwise returns false and does nothing.
bool RunScenarioIfAsked(std::string_view name, void (*body)());

// The path of the running test program, to start it again (empty when unknown).
std::string SelfExe();

}  // namespace testing_support
