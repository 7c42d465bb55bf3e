// Environment, folders and terminals on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/env.h"

namespace platform {

// Environment, folder and terminal queries are answered here straight from the C library. Changes
// go into the process's own environment, so a value stored by SetEnv or MakeHomeAbsolute is what
// later Getenv and HomeDir calls read. MakeHomeAbsolute gets its base from CurrentDir and joins a
// relative home onto it.
std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

bool HasEnv(const char* name) { return std::getenv(name) != nullptr; }

void Unsetenv(const char* name) { ::unsetenv(name); }

errors::Result<std::string> HomeDir() {
  std::string home = Getenv("HOME");
  if (home.empty()) return errors::Error("$HOME is not defined");
  return home;
}

void MakeHomeAbsolute() {
  std::string home = Getenv("HOME");
  if (home.empty() || home.front() == '/') return;
  errors::Result<std::string> cwd = CurrentDir();
  // Without a working folder there is nothing to make it absolute against; leave it.
  if (!cwd.ok()) return;
  ::setenv("HOME", JoinPath({*cwd, home}).c_str(), 1);
}

errors::Result<std::string> CurrentDir() {
  std::vector<char> buf(4096);
  // ERANGE means only that the buffer is too small, so it doubles (4096, then 8192) and asks
  // again; another error ends the loop.
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) return errors::Error(std::string("getwd: ") + std::strerror(errno));
    buf.resize(buf.size() * 2);
  }
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool IsVirtualTerminalConsole(int /*fd*/) { return false; }

// A dangling link counts as existing, because lstat looks at the link itself.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace platform
