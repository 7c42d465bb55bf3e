// Interrupts on Windows: a ctrl-c during a scope is recorded and the program goes on to
// finish its step. Needs a console, which Wine gives a program on a pseudo-terminal: the
// Windows test stage runs this case through script (TANDREL_TEST_CONSOLE=1); elsewhere
// it is skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/interrupt.h"

namespace {

TEST(InterruptWindows, CtrlCDuringAScopeIsRecordedAndTheStepGoesOn) {
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    // The run that gives it a console says so, and must not pass by skipping.
    if (std::getenv("TANDREL_TEST_CONSOLE") != nullptr) FAIL() << "no console";
    GTEST_SKIP() << "no console";
  }
  EXPECT_FALSE(platform::Interrupted());
  {
    platform::InterruptScope outer;
    { platform::InterruptScope inner; }  // an inner scope's end keeps the outer one's handling
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    for (int i = 0; i < 200 && !platform::Interrupted(); ++i) ::Sleep(10);
    EXPECT_TRUE(platform::Interrupted());
  }
  // Still here, and the interrupt stays recorded for the end of the program.
  EXPECT_TRUE(platform::Interrupted());
}

}  // namespace
