// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP recorded by a handler while a scope lives.
#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "platform/interrupt.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The first signal that came; 0 for none.
volatile sig_atomic_t gSignal = 0;
int gDepth = 0;
struct sigaction gSaved[std::size(kSignals)];

extern "C" void onInterrupt(int sig) {
  if (gSignal == 0) gSignal = sig;
}

struct sigaction gSavedBeforeAnswer;

// Installed with SA_RESETHAND: the signal, held back while this runs, is delivered again
// on return with the default action, which ends the process as ctrl-c always did.
extern "C" void endLineAndStop(int sig) {
  ssize_t written = ::write(STDOUT_FILENO, "\n", 1);
  (void)written;
  ::raise(sig);
}

}  // namespace

InterruptScope::InterruptScope() {
  if (gDepth++ > 0) return;
  struct sigaction record {};
  record.sa_handler = onInterrupt;
  sigemptyset(&record.sa_mask);
  // Reads and waits carry on, so the child in progress is waited for to its end.
  record.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &gSaved[i]);
    if (gSaved[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &record, nullptr);
  }
}

InterruptScope::~InterruptScope() {
  if (--gDepth > 0) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gSaved[i], nullptr);
}

LineEndOnInterrupt::LineEndOnInterrupt() {
  // Inside a scope the interrupt is recorded instead, and the step in hand decides.
  if (gDepth > 0) return;
  ::sigaction(SIGINT, nullptr, &gSavedBeforeAnswer);
  // Ignored (nohup, a background job) or handled by someone else: leave it be.
  if (gSavedBeforeAnswer.sa_handler != SIG_DFL || (gSavedBeforeAnswer.sa_flags & SA_SIGINFO) != 0) return;
  struct sigaction record {};
  record.sa_handler = endLineAndStop;
  sigemptyset(&record.sa_mask);
  record.sa_flags = SA_RESETHAND;
  active_ = ::sigaction(SIGINT, &record, nullptr) == 0;
}

LineEndOnInterrupt::~LineEndOnInterrupt() {
  if (active_) ::sigaction(SIGINT, &gSavedBeforeAnswer, nullptr);
}

InterruptibleReads::InterruptibleReads() {
  if (gDepth == 0) return;
  for (int sig : kSignals) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler != onInterrupt) continue;
    // Without SA_RESTART a read under way returns with EINTR once the handler ran.
    now.sa_flags &= ~SA_RESTART;
    ::sigaction(sig, &now, nullptr);
  }
  active_ = true;
}

InterruptibleReads::~InterruptibleReads() {
  if (!active_) return;
  for (int sig : kSignals) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler != onInterrupt) continue;
    now.sa_flags |= SA_RESTART;
    ::sigaction(sig, &now, nullptr);
  }
}

bool Interrupted() { return gSignal != 0; }

void ExitIfInterrupted() {
  int sig = gSignal;
  if (sig == 0) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  // Only reached when the signal cannot end us; the shells' number for it then.
  ::_exit(128 + sig);
}

}  // namespace platform
