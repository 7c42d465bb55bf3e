// Line reading and number parsing for the commands' questions.
#include "cmd/input.h"

#include <cstdio>

namespace cmd {

std::optional<std::string> ReadLine() {
  std::fflush(stdout);
  std::string line;
  bool tooLong = false;
  for (;;) {
    int c = std::getc(stdin);
    if (c == EOF) {
      // A last line without a line break still counts; nothing read means end of input.
      if (line.empty() || std::ferror(stdin) || tooLong) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    if (line.size() + 1 >= kMaxLineBytes) {
      tooLong = true;  // keep reading to the line's end, but answer nothing
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  if (tooLong) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string Trim(std::string_view text) {
  const char* ws = " \t\n\r\v\f";
  size_t start = text.find_first_not_of(ws);
  if (start == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(ws);
  return std::string(text.substr(start, end - start + 1));
}

std::optional<long long> ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  long long value = 0;
  constexpr long long kCap = 1'000'000'000'000LL;  // far above any list length
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < kCap) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace cmd
