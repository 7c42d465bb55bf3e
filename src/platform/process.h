// Starts programs: looked up on PATH, an argument list (never a shell), waited for.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/errors.h"

namespace platform {

enum class OutputMode {
  Combined,     // standard output and standard error collected as one text
  Stdout,       // standard output collected, standard error discarded
  Separate,     // standard output in `output`, standard error apart in `errorOutput`
  Silent,       // both discarded
  Terminal,     // both go to this program's own outputs
  Interactive,  // stdin, stdout and stderr are this program's own; ctrl-c goes to the child
};

struct ProcessResult {
  std::string output;                 // collected text, kept after a failure too
  std::string errorOutput;            // standard error, in Separate mode only
  std::optional<errors::Error> error;  // "exit status N", a signal, or why it could not start
  // The status a shell would give for the run: the program's own exit status (Windows:
  // its exit code), 128 + N when signal N ended it, 127 when no program of that name was
  // found, 126 when one was found but could not be started, and 1 when the run failed for
  // another reason (its folder could not be entered, say).
  int shellStatus = 0;
  bool ok() const { return !error.has_value(); }

  // A run that ended before its program started: why, and the status a shell would give.
  static ProcessResult NotStarted(errors::Error why, int status) {
    ProcessResult result;
    result.error = std::move(why);
    result.shellStatus = status;
    return result;
  }
};

// Whether a run in `mode` collects the child's output through a pipe.
inline bool CollectsOutput(OutputMode mode) {
  return mode == OutputMode::Combined || mode == OutputMode::Stdout || mode == OutputMode::Separate;
}

// Runs `program` with `args` in `dir` (the inherited folder when empty) and waits.
// Standard input is /dev/null except in Interactive mode. Our own stdout and stderr
// are flushed first, so the child's output lands after what we printed. Once an
// interrupt was recorded, or in a ShieldedChildren scope (interrupt.h), a child other
// than an Interactive one no longer gets the terminal's ctrl-c: it undoes what the
// interrupt left halfway, or is a step that must not stop halfway. A signal that was
// ignored when this program started stays ignored in the child. Several threads
// may run programs at once (other than Interactive ones): each child inherits its own
// standard handles and nothing of the others'.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& dir, OutputMode mode);

// Runs one of the command interpreter's built-in commands (echo, cd, type, ...) in `dir`
// on our own terminal, as Interactive does. Each of `args` reaches the built-in as one
// word exactly as given: the words are data, never read as the interpreter's syntax.
// On Windows the interpreter is cmd, which takes one command text: the name and the
// words joined with blanks, read by cmd's own rules.
ProcessResult RunShellBuiltin(const std::string& name, const std::vector<std::string>& args, const std::string& dir);

// The full path of `program` on PATH (or the name itself when it holds a separator and
// is executable); empty when there is none. Entries of PATH that are empty or relative
// are passed over, so the working folder is never searched. Windows tries the
// extensions of PATHEXT (.com, .exe, .bat, .cmd...) in turn.
std::string LookPath(const std::string& program);

}  // namespace platform
