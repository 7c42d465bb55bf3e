// Opening a web address on Windows: cmd's start, which hands it to the user's browser.
#include <windows.h>

#include "platform/browser.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_win32.h"
#include "text/text.h"

namespace platform {

std::optional<std::string> BrowserCommandLine(std::string_view address) {
  // A quote has no place in an address; written as %22 it means the same to the browser
  // and nothing to cmd.
  std::string url;
  for (char c : address) {
    if (c == '"') {
      url += "%22";
    } else {
      url += c;
    }
  }
  std::optional<std::string> quoted = QuoteCmdArg(url);
  if (!quoted) return std::nullopt;
  // start takes a first quoted word as the window's title: an empty one goes first, so
  // the address is always the thing to open. /v:off keeps a "!" in the address literal
  // where the user's settings turn delayed expansion on.
  return "cmd.exe /d /v:off /c start \"\" " + *quoted;
}

errors::Status OpenInBrowser(const std::string& address) {
  // cmd is Windows' own; without it there is no opener to try.
  if (!IsRegularFile(CommandInterpreter())) return errors::Error("unable to detect platform to open browser");
  std::string_view url = text::TrimView(address);
  if (!IsWebAddress(url)) return errors::Error("not a web address");
  std::optional<std::string> line = BrowserCommandLine(url);
  if (!line) return errors::Error("not a web address");
  ProcessResult r = RunCommandLine(CommandInterpreter(), *line, "", OutputMode::Silent);
  if (!r.ok()) return *r.error;
  return {};
}

}  // namespace platform
