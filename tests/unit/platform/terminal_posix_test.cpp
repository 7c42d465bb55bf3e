// The terminal loop on a real pseudo-terminal: raw mode, keys, drawing in place, signals.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/terminal.h"
#include "support/pty.h"
#include "ui/live_selector.h"
#include "ui/selector.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtyProcess;

// The selector drawn without styles, whatever the test run's environment says.
class PlainSelector : public ui::SessionSelector {
 public:
  using SessionSelector::SessionSelector;
  std::string ViewFor(int height) const override { return Render(ui::ColorProfile::None, height); }
};

std::vector<ui::SessionRow> sessions(int n) {
  std::vector<ui::SessionRow> out;
  for (int i = 0; i < n; ++i) out.push_back({fmt::format("s{}", i), fmt::format("b{}", i)});
  return out;
}

// Runs the selector over `count` sessions in the child and reports how it ended, on
// standard error (which stays on the pty).
int runSelector(int count) {
  PlainSelector model(sessions(count));
  errors::Status st = platform::RunTerminalLoop(model);
  std::string line = "result:";
  if (!st.ok()) line += " error=" + st.error().Message();
  if (model.IsQuit()) line += " quit";
  if (auto s = model.GetSelected()) line += fmt::format(" selected=s{}", *s);
  line += "\n";
  (void)!::write(2, line.data(), line.size());
  return 0;
}

constexpr const char* kSetup = "\x1b[?25l\x1b[?7l\x1b[?2004h";
constexpr const char* kRestore = "\x1b[?2004l\x1b[?7h\x1b[?25h";
constexpr const char* kHelp = "↑/↓/j/k: navigate • enter/space: select • q/esc: quit";
// The last line of the list: a view drawn to here is whole.
constexpr const char* kMoreHelp = "/: filter • pgup/pgdn: page • home/end: first/last";

// One drawing of the list of two sessions with the cursor on `row`.
std::string frame(int row) {
  std::string out = "📂 Select session to switch to:\x1b[K\r\n\x1b[K\r\n";
  out += row == 0 ? "→ " : "  ";
  out += "s0 (b0)\x1b[K\r\n";
  out += row == 1 ? "→ " : "  ";
  out += "s1 (b1)\x1b[K\r\n\x1b[K\r\n";
  out += kHelp;
  out += "\x1b[K\r\n";
  out += kMoreHelp;
  out += "\x1b[K\x1b[J";
  return out;
}

// Bytes joined in order.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

void expectCooked(const PtyProcess& p) {
  struct termios now = p.Termios();
  struct termios fresh = PtyProcess::FreshTermios();
  EXPECT_EQ(now.c_iflag, fresh.c_iflag);
  EXPECT_EQ(now.c_oflag, fresh.c_oflag);
  EXPECT_EQ(now.c_lflag, fresh.c_lflag);
  EXPECT_EQ(now.c_cflag, fresh.c_cflag);
  EXPECT_EQ(std::memcmp(now.c_cc, fresh.c_cc, sizeof now.c_cc), 0);
}

TEST(TerminalLoop, DrawsMovesChoosesAndClearsInPlace) {
  PtyProcess p([] { return runSelector(2); }, PtyOptions{});
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  // Raw while the list is up.
  EXPECT_EQ(p.Termios().c_lflag & (ICANON | ECHO | ISIG), 0u);
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ s1")) << p.Output();
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.Output(), cat({kSetup, "\r", frame(0), "\r\x1b[6A", frame(1), "\r\x1b[6A\x1b[J", kRestore,
                             "result: selected=s1\r\n"}));
  expectCooked(p);
}

TEST(TerminalLoop, QuitKeys) {
  struct Case {
    const char* name;
    std::string keys;
    std::string result;
  } cases[] = {
      {"q", "q", "result: quit"},
      {"esc", "\x1b", "result: quit"},
      {"ctrl+c", "\x03", "result: quit"},
      {"arrows are not esc", "\x1b[B\x1b[A\x1b[B ", "result: selected=s1"},
      {"alt+q and a paste do nothing", "\x1bq\x1b[200~q\x1b[201~\x1b[1;3Bj\r", "result: selected=s1"},
      {"ctrl+c ends a paste whose end never comes", "\x1b[200~pasted j\r\x03", "result: quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProcess p([] { return runSelector(2); }, PtyOptions{});
    ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
    p.Write(c.keys);
    ASSERT_TRUE(p.WaitFor(c.result + "\r\n")) << p.Output();
    EXPECT_EQ(p.Wait(), 0);
    expectCooked(p);
  }
}

// A paste whose end marker never comes takes keys only until it falls silent.
TEST(TerminalLoop, SilenceEndsAPasteWhoseEndNeverComes) {
  PtyProcess p([] { return runSelector(2); }, PtyOptions{});
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  p.Write("\x1b[200~pasted");
  // A key that comes before the silence is still part of the paste; the next one, after
  // a second of waiting for the move, is read as a key.
  bool moved = false;
  for (int tries = 0; tries < 5 && !moved; ++tries) {
    p.Write("j");
    moved = p.WaitFor("→ s1", 1000);
  }
  ASSERT_TRUE(moved) << p.Output();
  p.Write("\r");
  ASSERT_TRUE(p.WaitFor("result: selected=s1\r\n")) << p.Output();
  EXPECT_EQ(p.Wait(), 0);
  expectCooked(p);
}

TEST(TerminalLoop, SignalsRestoreTheTerminalAndReportAnError) {
  struct Case {
    int sig;
    const char* text;
  } cases[] = {{SIGTERM, "terminated"}, {SIGINT, "interrupt"}, {SIGHUP, "hangup"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PtyProcess p([] { return runSelector(2); }, PtyOptions{});
    ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
    ::kill(p.Pid(), c.sig);
    ASSERT_TRUE(p.WaitFor(cat({"result: error=interrupted by signal: ", c.text, "\r\n"}))) << p.Output();
    EXPECT_EQ(p.Wait(), 0);
    // The list is cleared and the cursor shown again.
    EXPECT_NE(p.Output().find(cat({"\r\x1b[6A\x1b[J", kRestore})), std::string::npos) << p.Output();
    expectCooked(p);
  }
}

TEST(TerminalLoop, RedrawsForTheNewSizeOnResize) {
  PtyProcess p([] { return runSelector(10); }, PtyOptions{8, 80, false});
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  // Eight rows: three sessions between heading and help.
  EXPECT_NE(p.Output().find("  s2 (b2)"), std::string::npos);
  EXPECT_EQ(p.Output().find("  s3 (b3)"), std::string::npos);
  size_t before = p.Output().size();
  p.Resize(20, 80);
  ::kill(p.Pid(), SIGWINCH);  // the pty tells the foreground group only
  ASSERT_TRUE(p.WaitFor("  s9 (b9)")) << p.Output();
  // The whole old drawing (8 lines) is overwritten from its first line.
  EXPECT_EQ(p.Output().find("\r\x1b[7A"), before);
  p.Write("q");
  EXPECT_EQ(p.Wait(), 0);
}

TEST(TerminalLoop, DrawsThroughAPipeWhenKeysComeFromTheTerminal) {
  PtyProcess p([] { return runSelector(2); }, PtyOptions{24, 80, true});
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  EXPECT_EQ(p.Termios().c_lflag & (ICANON | ECHO), 0u);
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ s1")) << p.Output();
  p.Write(" ");
  ASSERT_EQ(p.Wait(), 0);
  EXPECT_EQ(p.Output(), cat({kSetup, "\r", frame(0), "\r\x1b[6A", frame(1), "\r\x1b[6A\x1b[J", kRestore}));
  EXPECT_NE(p.TerminalOutput().find("result: selected=s1"), std::string::npos) << p.TerminalOutput();
  expectCooked(p);
}

// A dumb terminal gets each view in turn, without cursor movement, still in raw mode.
TEST(TerminalLoop, DumbTerminalGetsPlainViews) {
  PtyProcess p(
      [] {
        ::setenv("TERM", "dumb", 1);
        return runSelector(2);
      },
      PtyOptions{});
  ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
  EXPECT_EQ(p.Termios().c_lflag & (ICANON | ECHO), 0u);
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ s1")) << p.Output();
  p.Write("\r");
  ASSERT_EQ(p.Wait(), 0);
  std::string plain0 = "📂 Select session to switch to:\r\n\r\n→ s0 (b0)\r\n  s1 (b1)\r\n\r\n";
  std::string plain1 = "📂 Select session to switch to:\r\n\r\n  s0 (b0)\r\n→ s1 (b1)\r\n\r\n";
  EXPECT_EQ(p.Output(), cat({plain0, kHelp, "\r\n", kMoreHelp, "\r\n", plain1, kHelp, "\r\n", kMoreHelp, "\r\n",
                             "result: selected=s1\r\n"}));
  expectCooked(p);
}

// States handed over from another thread are drawn as they come, with no key pressed,
// and keys go on working meanwhile.
TEST(TerminalLoop, WakeUpsFromAnotherThreadRedraw) {
  PtyProcess p(
      [] {
        PlainSelector model(sessions(2));
        ui::StateInbox inbox;
        ui::LiveSelector live(model, inbox);
        std::thread worker([&inbox] {
          inbox.Post(1, "~1");
          inbox.PostWaiting();
        });
        errors::Status st = platform::RunTerminalLoop(live, &inbox.Wakeup());
        worker.join();
        std::string line = fmt::format("result: {} {}\n", st.ok(), model.GetSelected().value_or(9));
        (void)!::write(2, line.data(), line.size());
        return 0;
      },
      PtyOptions{});
  ASSERT_TRUE(p.WaitFor("→ s0 (b0)  …\x1b[K\r\n  s1 (b1)  ~1\x1b[K")) << p.Output();
  p.Write("j");
  ASSERT_TRUE(p.WaitFor("→ s1 (b1)  ~1\x1b[K")) << p.Output();
  p.Write("\r");
  ASSERT_TRUE(p.WaitFor("result: true 1\r\n")) << p.Output();
  EXPECT_EQ(p.Wait(), 0);
  expectCooked(p);
}

// A small job-control shell on the pty, as bash runs a job: the selector runs in a process
// group of its own in the foreground, and "job <pid>" is said first. When the job stops,
// the shell takes the terminal back and says "stopped"; a line typed then continues the
// job in the foreground, as `fg` does.
int jobControlShell() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGTTOU, &ignore, nullptr);
  pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    while (::tcgetpgrp(0) != ::getpgrp()) ::usleep(1000);
    ::_exit(runSelector(2));
  }
  ::setpgid(job, job);
  std::string hello = fmt::format("job {}\n", job);
  (void)!::write(2, hello.data(), hello.size());
  ::tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) return 99;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (!WIFSTOPPED(status)) return 98;
    ::tcsetpgrp(0, ::getpgrp());
    (void)!::write(2, "stopped\n", 8);
    char line[64];
    (void)!::read(0, line, sizeof line);
    ::tcsetpgrp(0, job);
    ::kill(-job, SIGCONT);
  }
}

// Stopped from outside, or by a ctrl+z typed, the selector gives the terminal back
// (cursor, wrapping, pastes, cooked input) as far as the signal lets it; continued, it
// takes the terminal again and draws the list anew, and works on.
TEST(TerminalLoop, StopAndContinue) {
  struct Case {
    int sig;  // sent to the job; 0: ctrl+z typed
    const char* name;
    bool restored;             // whether the terminal is the shell's while stopped
    const char* afterStopped;  // what the shell's line and its echo leave on screen
  } cases[] = {
      {0, "ctrl+z", true, "\r\n\r\n"},
      {SIGTSTP, "SIGTSTP", true, "\r\n\r\n"},
      // SIGSTOP cannot be caught: the terminal stays raw while stopped, so the shell's
      // line is not echoed; continued, the list is drawn again all the same.
      {SIGSTOP, "SIGSTOP", false, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProcess p(jobControlShell, PtyOptions{});
    ASSERT_TRUE(p.WaitFor(kMoreHelp)) << p.Output();
    size_t at = p.Output().find("job ");
    ASSERT_NE(at, std::string::npos) << p.Output();
    pid_t job = std::atoi(p.Output().c_str() + at + 4);
    ASSERT_GT(job, 0);

    if (c.sig == 0) {
      p.Write("\x1a");
    } else {
      ::kill(job, c.sig);
    }
    ASSERT_TRUE(p.WaitFor("stopped")) << p.Output();
    if (c.restored) {
      EXPECT_NE(p.Output().find(cat({kMoreHelp, "\x1b[K\x1b[J\r\x1b[6A\x1b[J", kRestore, "stopped\r\n"})),
                std::string::npos)
          << p.Output();
      expectCooked(p);
    }

    p.Write("\n");
    ASSERT_TRUE(p.WaitFor(cat({"stopped", c.afterStopped, kSetup, "\r", frame(0)}))) << p.Output();
    EXPECT_EQ(p.Termios().c_lflag & (ICANON | ECHO | ISIG), 0u);
    p.Write("j");
    ASSERT_TRUE(p.WaitFor(cat({"\r\x1b[6A", frame(1)}))) << p.Output();
    p.Write("\r");
    ASSERT_TRUE(p.WaitFor("result: selected=s1\r\n")) << p.Output();
    EXPECT_EQ(p.Wait(), 0);
    expectCooked(p);
  }
}

}  // namespace
