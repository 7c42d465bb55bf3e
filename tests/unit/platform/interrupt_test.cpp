// Interrupt scopes: a signal during one is recorded rather than fatal, the handling before
// it comes back after it (also around the terminal loop and an interactive child), and
// the recorded signal ends the process at the end. Each case runs in a child process.
#include "platform/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/terminal.h"

namespace {

// Quits at once: the loop only sets up and restores.
class QuitAtOnce : public platform::Model {
 public:
  platform::LoopAction Init() override { return platform::LoopAction::Quit; }
  platform::LoopAction Update(const platform::Event&) override { return platform::LoopAction::Quit; }
  std::string View() const override { return ""; }
};

TEST(InterruptScope, RecordsTheSignalAndEndsByItAtTheEnd) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          {
            platform::InterruptScope scope;
            ::raise(sig);
            if (!platform::Interrupted()) ::_exit(3);
          }
          // Still recorded after the scope, for the end of the program.
          if (!platform::Interrupted()) ::_exit(4);
          platform::ExitIfInterrupted();
          ::_exit(5);
        },
        testing::KilledBySignal(sig), "");
  }
}

TEST(InterruptScope, WithoutASignalNothingHappens) {
  EXPECT_EXIT(
      {
        { platform::InterruptScope scope; }
        if (platform::Interrupted()) ::_exit(3);
        platform::ExitIfInterrupted();
        ::_exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(InterruptScope, HandlingBeforeComesBackAfter) {
  // Scopes nest: the inner one's end leaves the outer one in charge.
  EXPECT_EXIT(
      {
        {
          platform::InterruptScope outer;
          { platform::InterruptScope inner; }
          ::raise(SIGTERM);
          if (!platform::Interrupted()) ::_exit(3);
        }
        ::_exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        { platform::InterruptScope scope; }
        ::raise(SIGTERM);
        ::_exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  // An interrupt ignored before (nohup) stays ignored, and is not recorded.
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        {
          platform::InterruptScope scope;
          ::raise(SIGHUP);
        }
        ::raise(SIGHUP);
        ::_exit(platform::Interrupted() ? 3 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// The terminal loop and an interactive child put in their own handling for a while; the
// scope's comes back after each.
TEST(InterruptScope, TerminalLoopAndInteractiveChildGiveTheScopeBack) {
  EXPECT_EXIT(
      {
        platform::InterruptScope scope;
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        QuitAtOnce model;
        if (!platform::RunTerminalLoop(model).ok()) ::_exit(3);
        if (!platform::RunProcess("true", {}, "", platform::OutputMode::Interactive).ok()) ::_exit(4);
        ::raise(SIGINT);
        ::_exit(platform::Interrupted() ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
