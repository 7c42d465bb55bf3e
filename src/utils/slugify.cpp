// Slugs: a description or a branch name made into lower-case a-z, 0-9 and single dashes.
#include "utils/slugify.h"

#include "text/text.h"

namespace utils {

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
    size_t len = 1;
    uint32_t cp = text::DecodeRune(s, i, len);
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
