// The parser's default destination: the process's standard streams.
#include "cli/output.h"

#include <cstdio>

#include "cli/parser.h"

namespace cli {
namespace {

void write(std::FILE* stream, std::string_view text) {
  // An empty view may hold a null pointer, which fwrite must not be given.
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

class Streams : public Output {
 public:
  void Write(std::string_view text) override { write(stdout, text); }
  void WriteError(std::string_view text) override { write(stderr, text); }
  void Flush() override {
    std::fflush(stdout);
    std::fflush(stderr);
  }
};

Output* gCurrent = nullptr;

}  // namespace

Output& StandardStreams() {
  static auto* streams = new Streams();
  return *streams;
}

Output& CurrentOutput() { return gCurrent != nullptr ? *gCurrent : StandardStreams(); }

ScopedOutput::ScopedOutput(Output& output) : previous_(gCurrent) { gCurrent = &output; }
ScopedOutput::~ScopedOutput() { gCurrent = previous_; }

}  // namespace cli
