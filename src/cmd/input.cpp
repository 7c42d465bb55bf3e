// Line reading and numbered choices for the commands' questions.
#include "cmd/input.h"

#include <cstdio>

#include "platform/interrupt.h"
#include "text/text.h"
#include "ui/console.h"

namespace cmd {

namespace {

// The next line of standard input, as ReadLine describes it.
std::optional<std::string> readAnswer() {
  std::string line;
  bool tooLong = false;
  for (;;) {
    int c = std::getc(stdin);
    if (c == EOF) {
      // A last line without a line break still counts; nothing read means end of input.
      if (line.empty() || std::ferror(stdin) || tooLong) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    if (line.size() + 1 >= kMaxLineBytes) {
      tooLong = true;  // keep reading to the line's end, but answer nothing
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  if (tooLong) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::optional<std::string> ReadLine() {
  // ctrl-c while the question waits must not leave the shell's prompt after it. Set up
  // before the question shows (OutputFailed flushes it out), so a key pressed as soon as
  // it does is caught too.
  platform::LineEndOnInterrupt endLine;
  // A question that could not be shown (the reader of a pipe left) gets no answer, as
  // at the end of input.
  if (ui::OutputFailed()) return std::nullopt;
  std::optional<std::string> line = readAnswer();
  ui::AnswerEndedLine();
  return line;
}

bool ReadYes() {
  std::optional<std::string> line = ReadLine();
  return line && (*line == "y" || *line == "Y");
}

std::optional<size_t> ReadChoice(size_t count) {
  ui::Plain("Enter number (or q to quit): ");
  std::optional<std::string> line = ReadLine();
  if (!line) return std::nullopt;
  std::string_view reply = text::TrimView(*line);
  if (reply.empty() || reply == "q") return std::nullopt;
  std::optional<long long> n = text::ParseLeadingInt(reply);
  if (!n || *n < 1 || *n > static_cast<long long>(count)) {
    ui::Error("✗ Invalid selection");
    return std::nullopt;
  }
  return static_cast<size_t>(*n - 1);
}

}  // namespace cmd
