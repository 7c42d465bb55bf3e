// Error texts that the POSIX and Windows file code share.
#pragma once

#include <fmt/format.h>

#include <string>

#include "errors/errors.h"

namespace platform {

// A size in the largest binary unit that shows it whole: "1 MiB", "64 KiB", "100 bytes".
inline std::string SizeText(size_t bytes) {
  if (bytes != 0 && bytes % (1024 * 1024) == 0) return fmt::format("{} MiB", bytes / (1024 * 1024));
  if (bytes != 0 && bytes % 1024 == 0) return fmt::format("{} KiB", bytes / 1024);
  return fmt::format("{} bytes", bytes);
}

inline errors::Error FileTooLarge(const std::string& path, size_t maxBytes) {
  return errors::Error(fmt::format("read {}: larger than {}", path, SizeText(maxBytes)));
}

inline errors::Error NotARegularFile(const std::string& path) {
  return errors::Error("read " + path + ": not a regular file");
}

}  // namespace platform
