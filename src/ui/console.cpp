// Console colours: attribute sequences around each message, when colour is on.
#include "ui/console.h"

#include <cstdio>

#include "platform/env.h"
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

bool ConsoleColorOn() {
  static const bool on =
      ConsoleColorEnabled({platform::IsTerminal(1), platform::Getenv("NO_COLOR"), platform::Getenv("TERM")});
  return on;
}

namespace {

// Set once a write to standard output failed; later ones are lost too.
bool gOutputFailed = false;
// Whether each stream's current line holds only blanks and colour sequences so far.
bool gOutInLead = true;
bool gErrInLead = true;

void writeExactTo(std::FILE* stream, std::string_view s) {
  // An empty view may hold a null pointer, which fwrite must not be given.
  if (s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), stream) != s.size() && stream == stdout) gOutputFailed = true;
}

// Text for a person: without each line's leading sign when emoji are off.
void writeTo(std::FILE* stream, std::string_view s) {
  if (ShowEmoji()) {
    writeExactTo(stream, s);
    return;
  }
  writeExactTo(stream, WithoutLeadingSigns(s, stream == stdout ? gOutInLead : gErrInLead));
}

void write(std::string_view s) { writeTo(stdout, s); }

// Text for a program, byte for byte; what follows it begins a line when it ended one.
void writeExact(std::string_view s) {
  writeExactTo(stdout, s);
  if (!s.empty()) gOutInLead = s.back() == '\n';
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
  if (!ConsoleColorOn()) {
    write(Visible(msg));
    write("\n");
    return;
  }
  write(StartSequence() + Visible(msg) + ResetSequence() + "\n");
}

void Color::Print(std::string_view text) const {
  if (!ConsoleColorOn()) {
    write(Visible(text));
    return;
  }
  write(StartSequence() + Visible(text) + "\x1b[0m");
}

void Plain(std::string_view text) { write(Visible(text)); }

void PlainLine(std::string_view text) {
  write(Visible(text));
  write("\n");
}

void Styled(const Style& style, std::string_view text) { write(style.Render(Visible(text))); }

void Exact(std::string_view text) { writeExact(text); }

void ValueLine(std::string_view text) {
  // A person reads it on a terminal; a program reads it through a pipe or a file.
  writeExact(platform::IsTerminal(1) ? Visible(text) : std::string(text));
  writeExact("\n");
}

bool OutputFailed() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) gOutputFailed = true;
  return gOutputFailed;
}

void RecoveryLine(std::string_view msg) {
  infoColor.Println(msg);
  // Standard error is unbuffered and usually still the terminal when a pipe's reader left.
  if (OutputFailed()) writeTo(stderr, Visible(msg) + "\n");
}

void AnswerEndedLine() { gOutInLead = true; }

void ErrorStreamLine(std::string_view text) { writeTo(stderr, Visible(text) + "\n"); }

}  // namespace ui
