// Reading answers from standard input: prompts, lines and numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cmd {

// The longest line accepted, its line break included.
inline constexpr size_t kMaxLineBytes = 64 * 1024;

// The next line of standard input without its line break (and a carriage return
// before it). End of input, a read error and a line longer than kMaxLineBytes give
// nothing. Standard output is flushed first, so a prompt shows before we wait.
std::optional<std::string> ReadLine();

// White space trimmed at both ends.
std::string Trim(std::string_view text);

// A decimal integer read from the start of the text: an optional sign, then digits;
// what follows is ignored. Nothing when the text does not start with a number.
std::optional<long long> ParseLeadingInt(std::string_view text);

}  // namespace cmd
