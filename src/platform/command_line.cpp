// Windows command-line quoting and splitting.
#include "platform/command_line.h"

namespace platform {

std::string QuoteWindowsArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The backslashes before a quote are doubled, and one more escapes the quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote, backslashes are doubled so that it still closes.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string JoinWindowsCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += QuoteWindowsArg(args[i]);
  }
  return line;
}

std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  auto isBlank = [&](size_t at) { return at < line.size() && (line[at] == ' ' || line[at] == '\t'); };

  // The program's name: quotes group, nothing escapes.
  std::string program;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) break;
    program += c;
  }
  if (line.empty()) return args;
  args.push_back(program);

  for (;;) {
    while (isBlank(i)) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool inQuotes = false;
    while (i < line.size()) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          inQuotes = !inQuotes;
        }
        ++i;
        continue;
      }
      arg.append(backslashes, '\\');
      if (i >= line.size() || (!inQuotes && isBlank(i))) break;
      arg += line[i++];
    }
    args.push_back(arg);
  }
  return args;
}

std::optional<std::string> QuoteCmdArg(std::string_view arg) {
  constexpr std::string_view kSafe = "#$*+-./:?@\\_";
  bool quote = arg.empty() || arg.back() == '\\';
  for (char c : arg) {
    if (c == '\n' || c == '\r' || c == '\0') return std::nullopt;
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 kSafe.find(c) != std::string_view::npos || u >= 0x80;
    if (!plain) quote = true;
  }
  std::string out;
  if (quote) out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      out += c;
      continue;
    }
    if (c == '"') {
      // For a program reading its words by the C runtime's rules, backslashes before a
      // quote are doubled; the doubled quote is cmd's escape and the runtime's too.
      out.append(backslashes, '\\');
      out += '"';
    } else if (c == '%') {
      out += "%%cd:~,";
    }
    backslashes = 0;
    out += c;
  }
  if (quote) {
    out.append(backslashes, '\\');
    out += '"';
  }
  return out;
}

}  // namespace platform
