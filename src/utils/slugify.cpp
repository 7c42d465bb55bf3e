// Slugs: a description or a branch name made into lower-case a-z, 0-9 and single dashes.
#include "utils/slugify.h"

namespace utils {
namespace {

// The length of the valid UTF-8 sequence at the start of `s` and its code point, or
// 0 when the bytes there are not valid UTF-8.
size_t decodeUtf8(std::string_view s, char32_t& cp) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  unsigned char b = byte(0);
  size_t len = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (size_t i = 1; i < len; ++i) {
    if (!continuation(i)) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string Slugify(std::string_view s) {
  std::string slug;
  slug.reserve(s.size());
  bool pendingDash = false;
  auto keep = [&](char c) {
    if (pendingDash && !slug.empty()) slug += '-';
    pendingDash = false;
    slug += c;
  };

  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      if (c >= 'A' && c <= 'Z') {
        keep(static_cast<char>(c - 'A' + 'a'));
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        keep(static_cast<char>(c));
      } else {
        // A dash and every other character alike end in one dash between words.
        pendingDash = true;
      }
      continue;
    }
    // Lower-casing gives a-z for only two characters outside ASCII: the capital I with
    // a dot above and the Kelvin sign. Every other one, and every byte that is not
    // valid UTF-8, stays outside a-z.
    char32_t cp = 0;
    size_t len = decodeUtf8(s.substr(i), cp);
    if (len == 0) {
      pendingDash = true;
      ++i;
      continue;
    }
    i += len;
    if (cp == U'\u0130') {
      keep('i');
    } else if (cp == U'\u212A') {
      keep('k');
    } else {
      pendingDash = true;
    }
  }
  return slug;
}

}  // namespace utils
