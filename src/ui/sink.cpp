// Sinks: the process's streams, a string for tests, and the two the helpers write to.
#include "ui/sink.h"

#include <atomic>

#include "platform/env.h"
#include "ui/console.h"

namespace ui {

void Sink::Write(std::string_view bytes) {
  // An empty view may hold a null pointer, which a stream must not be given.
  if (bytes.empty()) return;
  if (!put(bytes)) failed_ = true;
}

bool Sink::Flush() {
  if (!flush()) failed_ = true;
  return failed_;
}

bool Sink::ColorOn() const {
  decide();
  return colorOn_;
}

ColorProfile Sink::Profile() const {
  decide();
  return profile_;
}

void Sink::decide() const {
  std::call_once(decided_, [this] {
    StyleEnv env = Environment();
    colorOn_ = ConsoleColorEnabled({env.isTerminal, env.noColor, env.term});
    profile_ = StyleProfileFor(env);
  });
}

bool StreamSink::IsTerminal() const { return platform::IsTerminal(fd_); }

StyleEnv StreamSink::Environment() const {
  StyleEnv env;
  env.isTerminal = IsTerminal();
  env.vtConsole = platform::IsVirtualTerminalConsole(fd_);
  env.noColor = platform::Getenv("NO_COLOR");
  env.cliColor = platform::Getenv("CLICOLOR");
  env.cliColorForce = platform::Getenv("CLICOLOR_FORCE");
  env.ci = platform::Getenv("CI");
  env.term = platform::Getenv("TERM");
  env.colorTerm = platform::Getenv("COLORTERM");
  return env;
}

bool StreamSink::put(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool StreamSink::flush() { return std::fflush(stream_) == 0 && !std::ferror(stream_); }

bool StringSink::put(std::string_view bytes) {
  text_ += bytes;
  return true;
}

namespace {

// Set only by ScopedSink; read by whichever thread prints.
std::atomic<Sink*> gOut{nullptr};
std::atomic<Sink*> gErr{nullptr};

}  // namespace

// Never destroyed, so that printing still works while other statics go away at exit.
Sink& StandardOutput() {
  static auto* out = new StreamSink(stdout, 1);
  return *out;
}

Sink& StandardError() {
  static auto* err = new StreamSink(stderr, 2);
  return *err;
}

Sink& OutputSink() {
  Sink* out = gOut.load();
  return out != nullptr ? *out : StandardOutput();
}

Sink& ErrorSink() {
  Sink* err = gErr.load();
  return err != nullptr ? *err : StandardError();
}

ScopedSink::ScopedSink(Sink& out) : previousOut_(gOut.exchange(&out)), previousErr_(gErr.load()) {}

ScopedSink::ScopedSink(Sink& out, Sink& err) : previousOut_(gOut.exchange(&out)), previousErr_(gErr.exchange(&err)) {}

ScopedSink::~ScopedSink() {
  gOut.store(previousOut_);
  gErr.store(previousErr_);
}

}  // namespace ui
