// Lexical path rules: "/" on POSIX; on Windows "\" (with "/" read as one too), drive
// letters and \\server\share volumes.
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr bool kWindowsRules = true;
#else
constexpr char kSeparator = '/';
constexpr bool kWindowsRules = false;
#endif

bool isSeparator(char c) { return c == '/' || (kWindowsRules && c == '\\'); }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of the volume at the start of `path`: "C:" or "\\server\share" on Windows,
// nothing on POSIX.
size_t volumeLength(std::string_view path) {
  if (!kWindowsRules) return 0;
  if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return 2;
  // \\server\share: two separators, a server name, a separator, a share name.
  if (path.size() >= 5 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]) &&
      path[2] != '.') {
    size_t n = 3;
    while (n < path.size() && !isSeparator(path[n])) ++n;
    if (n + 1 < path.size() && !isSeparator(path[n + 1])) {
      ++n;
      while (n < path.size() && !isSeparator(path[n])) ++n;
      return n;
    }
  }
  return 0;
}

std::string withPlatformSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (isSeparator(c)) c = kSeparator;
  }
  return out;
}

}  // namespace

std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += kSeparator;
    joined += p;
  }
  return joined.empty() ? std::string() : CleanPath(joined);
}

std::string BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  path.remove_prefix(volumeLength(path));
  size_t i = path.size();
  while (i > 0 && !isSeparator(path[i - 1])) --i;
  path.remove_prefix(i);
  if (path.empty()) return std::string(1, kSeparator);
  return std::string(path);
}

std::string DirName(std::string_view path) {
  size_t volume = volumeLength(path);
  size_t i = path.size();
  while (i > volume && !isSeparator(path[i - 1])) --i;
  std::string dir = CleanPath(path.substr(volume, i - volume));
  if (dir == "." && volume > 2) return std::string(path.substr(0, volume));
  return std::string(path.substr(0, volume)) + dir;
}

bool IsAbsPath(std::string_view path) {
  if (!kWindowsRules) return !path.empty() && path.front() == '/';
  size_t volume = volumeLength(path);
  if (volume > 2) return true;  // \\server\share
  // "C:\x" is absolute; "C:x" and "\x" depend on the drive's or the process's folder.
  return volume == 2 && path.size() > 2 && isSeparator(path[2]);
}

bool SamePath(std::string_view a, std::string_view b) {
  if (!kWindowsRules) return a == b;
  // Windows file names ignore letter case, and git writes "/" where the system writes "\".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (isSeparator(x) && isSeparator(y)) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string CleanPath(std::string_view path) {
  size_t volume = volumeLength(path);
  std::string prefix = withPlatformSeparators(path.substr(0, volume));
  path.remove_prefix(volume);
  if (path.empty()) {
    // A share names a folder by itself; a drive alone is that drive's current folder.
    if (volume > 2) return prefix;
    return prefix + ".";
  }
  bool rooted = isSeparator(path.front());
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    std::string_view elem = path.substr(i, j - i);
    if (elem.empty() || elem == ".") {
      // skip
    } else if (elem == "..") {
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
      }
    } else {
      out.push_back(elem);
    }
    i = j + 1;
  }
  std::string result = rooted ? std::string(1, kSeparator) : "";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k > 0) result += kSeparator;
    result += out[k];
  }
  if (result.empty()) result = ".";
  return prefix + result;
}

bool PathIsWithin(std::string_view path, std::string_view folder) {
  std::string p = CleanPath(path);
  std::string f = CleanPath(folder);
  if (SamePath(p, f)) return true;
  if (p.size() <= f.size() || !SamePath(std::string_view(p).substr(0, f.size()), f)) return false;
  // A root ("/", "C:\") ends in its separator already; below any other folder the next
  // character starts a new element.
  return isSeparator(f.back()) || isSeparator(p[f.size()]);
}

}  // namespace platform
