// Console colours and the printing helpers every command handler uses.
#pragma once

#include <fmt/core.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/sink.h"
#include "ui/style.h"

namespace ui {

// Environment facts that decide whether console colour is on.
struct ColorEnv {
  bool isTerminal = false;  // the text goes to a terminal
  std::string noColor;      // NO_COLOR
  std::string term;         // TERM
};
bool ConsoleColorEnabled(const ColorEnv& env);
// Whether colour is on where messages go now (OutputSink): decided once for each sink,
// from the real environment and its stream, on first use.
bool ConsoleColorOn();

// A list of terminal attribute codes ("33;1" is yellow bold). Constant-initialised, so the
// colours below are ready before any other start-up code could print through them.
class Color {
 public:
  static constexpr std::size_t kMaxCodes = 16;

  constexpr Color(std::initializer_list<int> codes) {
    for (int code : codes) {
      // More codes than fit stop compilation when the colour is a constant; no terminal needs them.
      if (count_ == kMaxCodes) throw "too many attribute codes";
      codes_[count_++] = code;
    }
  }

  // The start sequence, the message, the attributes' own reset sequence, a line break.
  void Println(std::string_view msg) const;
  // The start sequence, the text as given (its own line break included), ESC[0m.
  void Print(std::string_view text) const;
  template <typename... Args>
  void Printf(fmt::format_string<Args...> format, Args&&... args) const {
    Print(fmt::format(format, std::forward<Args>(args)...));
  }

  // The exact bytes Println and Print write when colour is on (for tests and reuse).
  std::string StartSequence() const;
  std::string ResetSequence() const;

 private:
  std::array<int, kMaxCodes> codes_{};
  std::size_t count_ = 0;
};

inline constexpr Color infoColor{34};
inline constexpr Color successColor{32};
inline constexpr Color errorColor{31};
inline constexpr Color titleColor{35, 1};
inline constexpr Color warningColor{33};

// Everything below writes to the output sink (OutputSink in ui/sink.h: standard output
// unless a caller set another) with the control characters of the text shown visibly
// (see Visible in ui/visible.h): a name can never steer the terminal. "Standard output"
// below means that sink, and "standard error" the error sink. Colours and styles follow
// the sink's own destination: a terminal, a pipe or a file.
// What is for a person (all but Exact and ValueLine) loses each line's leading sign when
// emoji are off (ui/signs.h).

// Writes text to standard output, without colour.
void Plain(std::string_view text);
// Writes text and a line break to standard output, without colour.
void PlainLine(std::string_view text = {});
// The user's answer to a question ended the line on the terminal (its echo did): what is
// printed next begins a line.
void AnswerEndedLine();
// Writes text and a line break to standard error, without colour: for warnings that
// must not mix with a command's output.
void ErrorStreamLine(std::string_view text);
// Writes text in a style (the style's own sequences are the only ones that go out raw).
void Styled(const Style& style, std::string_view text);

// Writes text to standard output byte for byte, for output a program reads (a script
// for eval).
void Exact(std::string_view text);
// A value printed alone for scripts to read, as in $(tandrel config path), and a line
// break: its exact bytes into a pipe or a file, shown visibly on a terminal.
void ValueLine(std::string_view text);

// Whether standard output has stopped taking text: its reader went away (the end of
// `| head`) or its disk is full. Flushes first, so what is buffered is tried now. From
// then on what is written to standard output is lost, so a command stops before its
// next step.
bool OutputFailed();

// A line that tells how to get back work a command set aside (a stash, the commit of a
// deleted branch): in the info colour on standard output, and on standard error as
// well when standard output no longer takes text, so that it reaches someone.
void RecoveryLine(std::string_view msg);
template <typename... Args>
void Recoveryf(fmt::format_string<Args...> f, Args&&... args) {
  RecoveryLine(fmt::format(f, std::forward<Args>(args)...));
}

// Every line printed with Error or Errorf is a failure of the command: once its handler
// returns, the program ends with status 1 (unless the handler chose a status of its own).
// Handlers need not remember it, and a run that failed in one of several steps says so.
void NoteFailure();
bool FailureReported();
// For a handler that recovered from a failure it reported: the run counts as a success
// again, unless it reports another failure afterwards.
void ForgetReportedFailure();

inline void Info(std::string_view msg) { infoColor.Println(msg); }
inline void Success(std::string_view msg) { successColor.Println(msg); }
inline void Error(std::string_view msg) {
  NoteFailure();
  errorColor.Println(msg);
}
inline void Title(std::string_view msg) { titleColor.Println(msg); }

// The f helpers add the line break before filling, so it sits inside the colour.
template <typename... Args>
void Infof(fmt::format_string<Args...> f, Args&&... args) {
  infoColor.Print(fmt::format(f, std::forward<Args>(args)...) + "\n");
}
template <typename... Args>
void Successf(fmt::format_string<Args...> f, Args&&... args) {
  successColor.Print(fmt::format(f, std::forward<Args>(args)...) + "\n");
}
template <typename... Args>
void Errorf(fmt::format_string<Args...> f, Args&&... args) {
  NoteFailure();
  errorColor.Print(fmt::format(f, std::forward<Args>(args)...) + "\n");
}
template <typename... Args>
void Titlef(fmt::format_string<Args...> f, Args&&... args) {
  titleColor.Print(fmt::format(f, std::forward<Args>(args)...) + "\n");
}
template <typename... Args>
void Warningf(fmt::format_string<Args...> f, Args&&... args) {
  warningColor.Print(fmt::format(f, std::forward<Args>(args)...) + "\n");
}

}  // namespace ui
