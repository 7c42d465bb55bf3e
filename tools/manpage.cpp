// Build step: writes the manual page tandrel(1) in roff on standard output.
#include <cstdio>
#include <string>

#include "cmd/commands.h"

int main() {
  std::string page = cmd::ManPageText();
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
