// Where the parser writes: help, its own commands' output, and its complaints.
#pragma once

#include <string_view>

namespace cli {

// The parser's destination. A program sets its own so that the parser's text goes where
// its handlers' does; standard output and standard error otherwise.
class Output {
 public:
  virtual ~Output() = default;
  // Help texts, completion scripts and completion candidates, byte for byte.
  virtual void Write(std::string_view text) = 0;
  // Flag and argument errors, an unknown command, the notice for a start from the desktop.
  virtual void WriteError(std::string_view text) = 0;
  // Pushes out what is buffered: once a handler returned, and before a pause.
  virtual void Flush() = 0;
};

// Standard output and standard error.
Output& StandardStreams();

}  // namespace cli
