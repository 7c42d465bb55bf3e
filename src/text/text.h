// Small text helpers every layer shares: trimming, lines, a number at the start of a
// text, and UTF-8 decoding. A leaf: it includes nothing of the program's own.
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

// The lines of a text, each without its line break; a break at the very end starts no
// further line. Views into `text`.
std::vector<std::string_view> Lines(std::string_view text);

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
