// SHA-256 on Windows: the system's own BCrypt.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>

#include "platform/sha256.h"

namespace platform {
namespace {

// The algorithm's provider, closed on scope exit.
struct Provider {
  BCRYPT_ALG_HANDLE h = nullptr;
  Provider() {
    if (::BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) h = nullptr;
  }
  ~Provider() {
    if (h != nullptr) ::BCryptCloseAlgorithmProvider(h, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
};

// A hash object, destroyed on scope exit.
struct Hash {
  BCRYPT_HASH_HANDLE h = nullptr;
  explicit Hash(BCRYPT_ALG_HANDLE provider) {
    if (::BCryptCreateHash(provider, &h, nullptr, 0, nullptr, 0, 0) != 0) h = nullptr;
  }
  ~Hash() {
    if (h != nullptr) ::BCryptDestroyHash(h);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
};

}  // namespace

std::string Sha256(std::string_view data) {
  Provider provider;
  if (provider.h == nullptr) return "";
  Hash hash(provider.h);
  if (hash.h == nullptr) return "";
  // BCrypt takes at most 4 GiB a call.
  constexpr size_t kChunk = 1u << 30;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    size_t n = std::min(kChunk, data.size() - at);
    auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + at));
    if (::BCryptHashData(hash.h, input, static_cast<ULONG>(n), 0) != 0) return "";
  }
  unsigned char digest[32] = {};
  if (::BCryptFinishHash(hash.h, digest, sizeof digest, 0) != 0) return "";
  return HexDigest(digest, sizeof digest);
}

}  // namespace platform
