// The digests' shared text form.
#include "platform/sha256.h"

namespace platform {

// Writes each byte's high four bits before its low four, so 0x0a becomes "0a"; a size of zero
// gives "".
std::string HexDigest(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xf];
  }
  return text;
}

}  // namespace platform
