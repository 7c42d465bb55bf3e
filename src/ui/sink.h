// Where printed text goes: a sink per destination, and the two a caller can set for the
// printing helpers (messages, and warnings kept apart from a command's output).
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "ui/style.h"

namespace ui {

// A destination for text: standard output, standard error, or a string in tests. It
// knows whether a terminal shows it, and so whether colours and styles are on there.
class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;

  // Writes the bytes as they are. A write that did not all go out marks the sink failed.
  void Write(std::string_view bytes);
  // Pushes out what is buffered, so it shows now (before a question waits, before a
  // child writes to the same terminal). Returns whether the sink has failed: its reader
  // went away or its disk is full, now or before.
  bool Flush();

  // Whether a terminal shows this sink's text.
  virtual bool IsTerminal() const = 0;
  // Whether the console colours (ui/console.h) are on here, and the profile styled text
  // is rendered in: each decided once, on first use, from the facts Environment gives.
  bool ColorOn() const;
  ColorProfile Profile() const;

  // Whether the current line of this sink holds only blanks and colour sequences so far
  // (see WithoutLeadingSigns in ui/signs.h): a line printed in pieces is one line.
  bool& LineLead() { return lineLead_; }

 protected:
  // The facts the colour decisions are made from.
  virtual StyleEnv Environment() const = 0;
  // Writes the bytes; false when not all of them went out.
  virtual bool put(std::string_view bytes) = 0;
  // Pushes buffered bytes out; false when the destination reports an error.
  virtual bool flush() { return true; }

 private:
  void decide() const;

  bool failed_ = false;
  bool lineLead_ = true;
  mutable std::once_flag decided_;
  mutable bool colorOn_ = false;
  mutable ColorProfile profile_ = ColorProfile::None;
};

// A C stream of this process: a terminal, a pipe or a file.
class StreamSink : public Sink {
 public:
  // `fd` is the stream's descriptor (1 or 2), for asking whether it is a terminal.
  StreamSink(std::FILE* stream, int fd) : stream_(stream), fd_(fd) {}
  bool IsTerminal() const override;

 protected:
  StyleEnv Environment() const override;
  bool put(std::string_view bytes) override;
  bool flush() override;

 private:
  std::FILE* stream_;
  int fd_;
};

// Text kept in memory, for tests: the environment it is given (by default a pipe, so
// no colour) decides its colours as a real stream's would.
class StringSink : public Sink {
 public:
  explicit StringSink(StyleEnv env = {}) : env_(std::move(env)) {}
  bool IsTerminal() const override { return env_.isTerminal; }
  const std::string& Text() const { return text_; }

 protected:
  StyleEnv Environment() const override { return env_; }
  bool put(std::string_view bytes) override;

 private:
  StyleEnv env_;
  std::string text_;
};

// The process's standard output and standard error.
Sink& StandardOutput();
Sink& StandardError();

// Where the printing helpers write messages (standard output unless set), and where the
// warnings that must not mix with a command's output go (standard error unless set).
Sink& OutputSink();
Sink& ErrorSink();

// Sets the sinks for as long as it lives, and puts the previous ones back. A run whose
// standard output carries a document for a program (JSON, say) sends its messages to
// standard error: ScopedSink messages(StandardError()), and the document to
// StandardOutput(). Set on the thread that prints, before any other thread starts.
class ScopedSink {
 public:
  // Messages to `out`; warnings keep going where they went.
  explicit ScopedSink(Sink& out);
  ScopedSink(Sink& out, Sink& err);
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;
  ~ScopedSink();

 private:
  Sink* previousOut_;
  Sink* previousErr_;
};

}  // namespace ui
