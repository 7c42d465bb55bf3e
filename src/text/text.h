// Small text helpers every layer shares: trimming, lines, splitting and joining, ASCII
// case, replacing, a number at the start of a text, and UTF-8 decoding. A leaf: it includes nothing of the program's
// own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The text without white space (blank, tab, line breaks, vertical tab, form feed) at
// either end.
std::string_view TrimView(std::string_view text);
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// The text without white space (as TrimView counts it) at its end.
std::string_view TrimRightView(std::string_view text);
inline std::string TrimRight(std::string_view text) { return std::string(TrimRightView(text)); }

// The lines of a text, each without its line break; a break at the very end starts no
// further line. Views into `text`.
std::vector<std::string_view> Lines(std::string_view text);

// The pieces of a text between the separators, empty ones kept: n separators give n + 1
// pieces, and an empty text one empty piece. Views into `text`.
std::vector<std::string_view> Split(std::string_view text, char separator);

// The entries of a list such as PATH ("/usr/bin:/bin"): the pieces between the
// separators, empty ones left out. Views into `value`.
std::vector<std::string_view> SplitList(std::string_view value, char separator);

// The parts with `separator` between each two of them.
std::string Join(const std::vector<std::string>& parts, std::string_view separator);

// The text with ASCII letters in lower case; every other byte, UTF-8 included, as it is.
// The same in every locale, unlike std::tolower.
std::string AsciiLower(std::string_view text);

// The text with every `from` (not empty) replaced by `to`, from left to right; what was
// put in is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// A decimal integer read from the start of the text: an optional sign, then digits;
// what follows is ignored. Nothing when the text does not start with a number. Numbers
// too large to matter stop growing at a trillion.
std::optional<long long> ParseLeadingInt(std::string_view text);

// Decodes the UTF-8 sequence that begins at text[i] and sets `length` to its bytes;
// kInvalidRune (and a length of 1) for a byte that begins no valid sequence: a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, or a value
// above U+10FFFF.
inline constexpr uint32_t kInvalidRune = 0xFFFFFFFF;
uint32_t DecodeRune(std::string_view text, size_t i, size_t& length);

}  // namespace text
