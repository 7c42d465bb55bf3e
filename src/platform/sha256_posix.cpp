// SHA-256 on POSIX: libmd's on Linux and the BSDs, CommonCrypto's on macOS.
#include "platform/sha256.h"

#include <cstdint>

#if defined(__APPLE__)
#include <CommonCrypto/CommonDigest.h>
#else
#include <sha2.h>
#endif

namespace platform {

std::string Sha256(std::string_view data) {
  unsigned char digest[32];
#if defined(__APPLE__)
  CC_SHA256_CTX ctx;
  CC_SHA256_Init(&ctx);
  CC_SHA256_Update(&ctx, data.data(), static_cast<CC_LONG>(data.size()));
  CC_SHA256_Final(digest, &ctx);
#else
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  SHA256Update(&ctx, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  SHA256Final(digest, &ctx);
#endif
  return HexDigest(digest, sizeof digest);
}

}  // namespace platform
