// Copying single entries of a folder tree into another place, as a copy of ignored files
// into a new session does: files copy-on-write where the file system can, links as
// links, nothing ever replaced, no link ever followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/errors.h"

namespace platform {

// What is at a path, links not followed.
struct EntryFacts {
  enum class Type { None, File, Folder, Link, Other };
  Type type = Type::None;
  uint64_t size = 0;  // a file's bytes
  unsigned mode = 0;  // the permission bits (on Windows 0644, or 0444 when read-only)
};
// A path that cannot be looked at for another reason than its absence counts as Other.
EntryFacts LookAt(const std::string& path);

// Reads a regular file of at most `maxBytes`, never through a link: a link, a folder, a
// pipe or a device at `path` is refused without being opened for reading.
errors::Result<std::string> ReadRegularFileNoFollow(const std::string& path, size_t maxBytes);

// Copies the regular file `from` to `to`, where nothing may be yet (an entry there is
// never replaced: the copy fails). Shares the blocks where the file system can (a clone),
// else copies the bytes; the new file gets the permission bits of `from`. A copy that
// fails halfway leaves no file at `to`.
errors::Status CopyFileNew(const std::string& from, const std::string& to);

// Makes at `to`, where nothing may be yet, a symbolic link with the target of the link
// `from`, as written there (never resolved).
errors::Status CopyLinkNew(const std::string& from, const std::string& to);

// Makes the folder `to`, where nothing may be yet, with `mode` (before the file-creation
// mask).
errors::Status MakeFolderNew(const std::string& to, unsigned mode);

// Sets the permission bits of what is at `path` (links followed); nothing on Windows.
errors::Status SetMode(const std::string& path, unsigned mode);

}  // namespace platform
