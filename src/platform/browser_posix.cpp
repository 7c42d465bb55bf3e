// Opening a web address on POSIX systems: xdg-open, or open on macOS, found with which.
#include "platform/browser.h"

#include <string_view>
#include <vector>

#include "platform/process.h"
#include "text/text.h"

namespace platform {
namespace {

struct Opener {
  const char* program;
  std::vector<std::string> args;  // the words before the address
};

// The system's own opener first; the rest keep their usual order.
std::vector<Opener> openers() {
#if defined(__APPLE__)
  return {{"open", {}}, {"xdg-open", {}}, {"cmd", {"/c", "start"}}};
#else
  return {{"xdg-open", {}}, {"open", {}}, {"cmd", {"/c", "start"}}};
#endif
}

bool programExists(const std::string& name) { return RunProcess("which", {name}, "", OutputMode::Silent).ok(); }

}  // namespace

errors::Status OpenInBrowser(const std::string& address) {
  const Opener* found = nullptr;
  std::vector<Opener> candidates = openers();
  for (const Opener& o : candidates) {
    if (programExists(o.program)) {
      found = &o;
      break;
    }
  }
  if (found == nullptr) return errors::Error("unable to detect platform to open browser");

  std::string_view url = text::TrimView(address);
  if (!IsWebAddress(url)) return errors::Error("not a web address");
  std::vector<std::string> args = found->args;
  args.emplace_back(url);
  ProcessResult r = RunProcess(found->program, args, "", OutputMode::Silent);
  if (!r.ok()) return *r.error;
  return {};
}

}  // namespace platform
