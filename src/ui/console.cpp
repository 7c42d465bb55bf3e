// Console colours: attribute sequences around each message, when colour is on.
#include "ui/console.h"

#include "ui/signs.h"
#include "ui/visible.h"

namespace ui {

bool ConsoleColorEnabled(const ColorEnv& env) {
  // NO_COLOR wins over everything, but only when it holds something.
  if (!env.noColor.empty()) return false;
  // A dumb terminal shows escape sequences as garbage.
  if (env.term == "dumb") return false;
  // Pipes and files get plain text, so the shell wrapper and scripts see no escapes.
  return env.isTerminal;
}

bool ConsoleColorOn() { return OutputSink().ColorOn(); }

namespace {

// Text for a person: without each line's leading sign when emoji are off.
void writeTo(Sink& sink, std::string_view s) {
  if (ShowEmoji()) {
    sink.Write(s);
    return;
  }
  sink.Write(WithoutLeadingSigns(s, sink.LineLead()));
}

void write(std::string_view s) { writeTo(OutputSink(), s); }

// Text for a program, byte for byte; what follows it begins a line when it ended one.
void writeExact(std::string_view s) {
  Sink& out = OutputSink();
  out.Write(s);
  if (!s.empty()) out.LineLead() = s.back() == '\n';
}

int resetCode(int code) {
  switch (code) {
    case 1:
    case 2:
      return 22;
    case 3:
      return 23;
    case 4:
      return 24;
    case 5:
    case 6:
      return 25;
    case 7:
      return 27;
    case 8:
      return 28;
    case 9:
      return 29;
    default:
      return 0;
  }
}

}  // namespace

std::string Color::StartSequence() const {
  std::string s = "\x1b[";
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) s += ';';
    s += std::to_string(codes_[i]);
  }
  return s + "m";
}

std::string Color::ResetSequence() const {
  std::string s = "\x1b[";
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) s += ';';
    s += std::to_string(resetCode(codes_[i]));
  }
  return s + "m";
}

void Color::Println(std::string_view msg) const {
  if (!OutputSink().ColorOn()) {
    write(Visible(msg));
    write("\n");
    return;
  }
  write(StartSequence() + Visible(msg) + ResetSequence() + "\n");
}

void Color::Print(std::string_view text) const {
  if (!OutputSink().ColorOn()) {
    write(Visible(text));
    return;
  }
  write(StartSequence() + Visible(text) + "\x1b[0m");
}

namespace {
bool failureReported = false;
}  // namespace

void NoteFailure() { failureReported = true; }
bool FailureReported() { return failureReported; }
void ForgetReportedFailure() { failureReported = false; }

void Plain(std::string_view text) { write(Visible(text)); }

void PlainLine(std::string_view text) {
  write(Visible(text));
  write("\n");
}

void Styled(const Style& style, std::string_view text) { write(style.Render(Visible(text), OutputSink().Profile())); }

void Exact(std::string_view text) { writeExact(text); }

void ValueLine(std::string_view text) {
  // A person reads it on a terminal; a program reads it through a pipe or a file.
  writeExact(OutputSink().IsTerminal() ? Visible(text) : std::string(text));
  writeExact("\n");
}

bool OutputFailed() { return OutputSink().Flush(); }

void RecoveryLine(std::string_view msg) {
  infoColor.Println(msg);
  // Standard error is unbuffered and usually still the terminal when a pipe's reader left.
  if (OutputFailed()) writeTo(ErrorSink(), Visible(msg) + "\n");
}

void AnswerEndedLine() { OutputSink().LineLead() = true; }

void ErrorStreamLine(std::string_view text) { writeTo(ErrorSink(), Visible(text) + "\n"); }

}  // namespace ui
