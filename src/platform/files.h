// Whole-file reads and writes, and folder creation with chosen permission bits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.h"

namespace platform {

// True only when a status query on `path` (links followed) says nothing is there;
// any other failure, such as a folder that may not be searched, gives false.
bool IsNotExist(const std::string& path);

// True only when `path` (links followed) is a regular file.
bool IsRegularFile(const std::string& path);

// What is at `path`, links not followed. A path that cannot be looked at counts as Other.
enum class EntryType { None, Folder, Other };
EntryType EntryAt(const std::string& path);

// Removes the file or link at `path`, or the folder there when it is empty; a folder
// that holds anything stays, with an error.
errors::Status RemoveEntry(const std::string& path);

// Creates `path` and any missing parents with `mode` (before the file-creation mask).
// An existing folder is left as it is; an existing non-folder is an error.
errors::Status MakeDirs(const std::string& path, unsigned mode);

// Reads a regular file (links followed) of at most `maxBytes`. Anything else, a pipe or a
// device such as /dev/zero, is refused without waiting on it or reading it.
errors::Result<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

// Replaces the file's content with `data`. A new file gets `mode` (before the
// file-creation mask); an existing one keeps its own.
errors::Status WriteWholeFile(const std::string& path, std::string_view data, unsigned mode);

// Writes `data` into a new file named `path`, or, when that name is taken, the first free
// one of path.1, path.2, … path.99. No file is ever replaced, and none of these names
// ever holds half the data (it is written under a passing name first). A new file gets
// `mode` (before the file-creation mask). Gives the name the data got.
errors::Result<std::string> WriteNewFile(const std::string& path, std::string_view data, unsigned mode);

// Replaces the file's content with `data` in one step: the data is written to a new file
// beside it, which then takes its name, so a reader, a crash or a full disk finds the
// old content or the new one, never part of either. An existing file keeps its
// permission bits, and a link to one stays a link (its target is replaced); a new file
// gets `mode` (before the file-creation mask).
errors::Status ReplaceWholeFile(const std::string& path, std::string_view data, unsigned mode);

// Writes `data` into a file that someone else (the shell wrapper) made for us: only an
// existing, empty, regular file that this user owns and that has no other name. Anything
// else is refused untouched: nothing is created, a link is not followed, a pipe is not
// waited on, and no content is ever overwritten.
errors::Status WriteIntoOwnEmptyFile(const std::string& path, std::string_view data);

// Moves the folder `from`, all it holds, to `to`, where nothing may be yet. Onto another
// disk it is copied (links as links), then removed where it was.
errors::Status MoveFolder(const std::string& from, const std::string& to);

// The path with every link and "." or ".." resolved; the path must exist.
errors::Result<std::string> RealPath(const std::string& path);

// The names in the folder at `path` (links followed), "." and ".." left out, in no set
// order.
errors::Result<std::vector<std::string>> FolderEntries(const std::string& path);

}  // namespace platform
