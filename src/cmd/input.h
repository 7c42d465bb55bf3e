// Reading answers from standard input: lines and numbered choices.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cmd {

// The longest line accepted, its line break included.
inline constexpr size_t kMaxLineBytes = 64 * 1024;

// The next line of standard input without its line break (and a carriage return
// before it). End of input, a read error and a line longer than kMaxLineBytes give
// nothing. Standard output is flushed first, so a prompt shows before we wait; when it
// no longer takes text, nobody saw the question, and nothing is read.
std::optional<std::string> ReadLine();

// A y/N answer (ReadLine): yes only for a line that is exactly "y" or "Y"; no line is no.
bool ReadYes();

// Asks "Enter number (or q to quit): " and reads the answer to a numbered list of
// `count` entries: the chosen entry's place (from 0). Nothing when input ends or the
// answer is empty or "q"; nothing after printing "✗ Invalid selection" for an answer
// that does not start with a number from 1 to `count`.
std::optional<size_t> ReadChoice(size_t count);

}  // namespace cmd
