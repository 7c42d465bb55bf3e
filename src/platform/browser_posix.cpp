// Opening a web address on POSIX systems: xdg-open, or open on macOS, found with which.
#include "platform/browser.h"

#include <string_view>
#include <vector>

#include "platform/process.h"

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

std::string_view trimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return "";
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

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

  std::string_view url = trimSpace(address);
  if (!IsWebAddress(url)) return errors::Error("not a web address");
  std::vector<std::string> args = found->args;
  args.emplace_back(url);
  ProcessResult r = RunProcess(found->program, args, "", OutputMode::Silent);
  if (!r.ok()) return *r.error;
  return {};
}

}  // namespace platform
