// Interrupts (ctrl-c, a request to end, a closed terminal) that must not end the program
// in the middle of a step that is to be finished or undone first.
#pragma once

namespace platform {

// While one lives, an interrupt is recorded instead of ending the process: a child that
// runs meanwhile still gets the terminal's ctrl-c and ends as it would, and the caller
// asks Interrupted() at its next step to undo what it made. Scopes nest; the outermost
// one puts back the handling that was there before. An interrupt that was being ignored
// when the scope began (nohup) stays ignored.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

// While one lives, the programs this thread starts are out of reach of the terminal's
// ctrl-c and hang-up, as they are once an interrupt was recorded: for a step that must
// never stop halfway, such as git deleting a folder. The program itself still records an
// interrupt (under an InterruptScope) and stops after the step. Scopes nest.
class ShieldedChildren {
 public:
  ShieldedChildren();
  ~ShieldedChildren();
  ShieldedChildren(const ShieldedChildren&) = delete;
  ShieldedChildren& operator=(const ShieldedChildren&) = delete;
};

// Whether the children this thread starts now are to be out of reach of the terminal's
// interrupts: an interrupt was recorded, or a ShieldedChildren scope lives.
bool ShieldChildren();

// While one lives and no InterruptScope does, ctrl-c still ends the process at once, as
// it would anyway, but first ends the line on standard output: a question left
// unanswered then does not leave the shell's prompt behind it on the same line. For the
// time the program waits for an answer.
class LineEndOnInterrupt {
 public:
  LineEndOnInterrupt();
  ~LineEndOnInterrupt();
  LineEndOnInterrupt(const LineEndOnInterrupt&) = delete;
  LineEndOnInterrupt& operator=(const LineEndOnInterrupt&) = delete;

 private:
  bool active_ = false;
};

// While one lives inside an InterruptScope, an interrupt also ends a wait for input that
// is under way (the read fails), so a question asked in the middle of a step stops
// waiting at ctrl-c; the step then asks Interrupted(). On Windows the console ends such
// a read itself.
class InterruptibleReads {
 public:
  InterruptibleReads();
  ~InterruptibleReads();
  InterruptibleReads(const InterruptibleReads&) = delete;
  InterruptibleReads& operator=(const InterruptibleReads&) = delete;

 private:
  bool active_ = false;
};

// Whether an interrupt came during a scope of this run. It stays recorded after the
// scope ends, so the end of the program can report it. From then on the children the
// program starts (to undo what was left halfway) are out of reach of the terminal's
// ctrl-c and hang-up, so pressing ctrl-c again does not stop the undoing too.
bool Interrupted();

// Ends the process as the recorded interrupt would have ended it, so the exit status
// still says so (on POSIX: killed by that signal); returns when none came. The caller
// flushes its output first.
void ExitIfInterrupted();

}  // namespace platform
