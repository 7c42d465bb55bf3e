// SHA-256 digests, from the system's own library (libmd, CommonCrypto on macOS, BCrypt
// on Windows) rather than a hand-written one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The SHA-256 digest of `data`, as 64 lower-case hexadecimal digits; empty when the
// system could not compute it.
std::string Sha256(std::string_view data);

// `size` bytes as lower-case hexadecimal digits, two to a byte.
std::string HexDigest(const unsigned char* bytes, size_t size);

}  // namespace platform
