// Trimming, lines, splitting, joining, case, replacing, leading integers and UTF-8
// decoding.
#include "text/text.h"

namespace text {

namespace {

// Cuts, joins, rewrites and decodes text byte by byte, without regard to locale. The trimming and
// splitting functions return views that point into the caller's text, so that text must outlive
// them; joining, lower-casing and replacing build new strings. Both trims share the one white
// space set below, and SplitList filters what Split yields. No state is kept between calls.
constexpr std::string_view kSpace = " \t\n\v\f\r";

}  // namespace

std::string_view TrimView(std::string_view text) {
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // Cannot be npos here: the search above already found a byte that is not white space.
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::string_view TrimRightView(std::string_view text) {
  size_t last = text.find_last_not_of(kSpace);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    // Without a further break the rest is the last line, and emptying the view ends the loop.
    // "a\n\nb" gives "a", "" and "b".
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t end = text.find(separator);
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> SplitList(std::string_view value, char separator) {
  std::vector<std::string_view> out;
  for (std::string_view piece : Split(value, separator)) {
    if (!piece.empty()) out.push_back(piece);
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at 0 each time and remove nothing, so the loop below would
  // never end.
  if (from.empty()) return std::string(text);
  std::string out;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
    out += text.substr(0, at);
    out += to;
    text.remove_prefix(at + from.size());
  }
  out += text;
  return out;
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
  constexpr long long kCap = 1'000'000'000'000LL;  // far above any list length or commit count
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits past the cap are still stepped over but no longer counted. The last step starts below
    // the cap, so the value stays under ten trillion and neither it nor its negation can overflow.
    if (value < kCap) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The caller must keep `i` below text.size(), as the lead byte is read unchecked. A length of 1 on
// failure lets a caller step past the bad byte and go on.
uint32_t DecodeRune(std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  length = 1;
  if (lead < 0x80) return lead;
  size_t need = 0;
  uint32_t rune = 0;
  uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    need = 1, rune = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2, rune = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3, rune = lead & 0x07, minimum = 0x10000;
  } else {
    return kInvalidRune;
  }
  // i + need is the index of the sequence's last byte, so it must lie inside the text before the
  // loop reads it.
  if (i + need >= text.size()) return kInvalidRune;
  for (size_t k = 1; k <= need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kInvalidRune;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    rune = (rune << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 has a valid shape but decodes to 0, below 0x80.
  if (rune < minimum || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return kInvalidRune;
  length = need + 1;
  return rune;
}

}  // namespace text
