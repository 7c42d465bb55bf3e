// Moving a folder, also onto another disk.
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Our paths are UTF-8 on every platform.
fs::path fsPath(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

errors::Error moveError(const std::string& from, const std::string& to, const std::error_code& ec) {
  return errors::Error("move " + from + " to " + to + ": " + ec.message());
}

}  // namespace

errors::Status MoveFolder(const std::string& from, const std::string& to) {
  std::error_code ec;
  // rename would replace an empty folder there.
  if (fs::exists(fs::symlink_status(fsPath(to), ec))) return moveError(from, to, std::make_error_code(std::errc::file_exists));
  fs::rename(fsPath(from), fsPath(to), ec);
  if (!ec) return {};
  if (ec != std::errc::cross_device_link) return moveError(from, to, ec);
  // Removed only once the copy is whole: an interrupted copy leaves the folder as it was.
  fs::copy(fsPath(from), fsPath(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return moveError(from, to, ec);
  fs::remove_all(fsPath(from), ec);
  if (ec) return moveError(from, to, ec);
  return {};
}

}  // namespace platform
