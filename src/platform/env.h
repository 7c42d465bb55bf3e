// The process's environment: variables, home folder, working folder, terminals.
#pragma once

#include <optional>
#include <string>

#include "errors/errors.h"

namespace platform {

// The variable's value; empty text when unset.
std::string Getenv(const char* name);
// Whether the variable is set at all (even to empty text).
bool HasEnv(const char* name);
// Removes the variable from this process's environment, and so from every child's.
void Unsetenv(const char* name);

// The user's home folder: $HOME (on Windows %USERPROFILE%). Unset or empty means the
// platform cannot tell one.
errors::Result<std::string> HomeDir();

// Makes a relative $HOME (%USERPROFILE%) absolute against the working folder, in our environment and so
// in every child's. Called once at start: a relative home would otherwise name one folder
// for us and another for git, which runs in the repository's folder.
void MakeHomeAbsolute();

// The process's working folder.
errors::Result<std::string> CurrentDir();

// Sets the variable for this process and the programs it starts; nullopt removes it.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// Whether the descriptor (0, 1, 2) is a terminal. On Windows: a console, or the
// pseudo-terminal of a Cygwin or MSYS terminal (Git Bash's mintty), which programs see
// as a named pipe.
bool IsTerminal(int fd);

// Whether the descriptor is a Windows console that interprets escape sequences, which
// shows the 256-colour palette whatever TERM says (Windows sets no TERM). Always false
// on POSIX, where TERM tells.
bool IsVirtualTerminalConsole(int fd);

// Whether anything exists at `path` (a status query succeeds; links not followed).
bool PathExists(const std::string& path);

// Joins path elements with the separator, as the platform's lexical rules do (empty
// elements skipped).
std::string JoinPath(std::initializer_list<std::string_view> parts);

// The last element of a path, trailing separators ignored ("." for an empty path).
std::string BaseName(std::string_view path);

// All but the last element, cleaned ("." when there is no separator).
std::string DirName(std::string_view path);

// Lexical clean-up: separators made uniform, doubled separators and "." removed, ".."
// folded where possible.
std::string CleanPath(std::string_view path);

// Whether the path starts at a root: "/x"; on Windows "C:\x", "C:/x" or "\\server\share".
bool IsAbsPath(std::string_view path);

// Whether two path texts name the same folder by the platform's rules: the same text on
// POSIX; on Windows "/" and "\" alike and ASCII letters in either case.
bool SamePath(std::string_view a, std::string_view b);

// Whether `path` is `folder` or lies below it, comparing whole elements after CleanPath
// ("/a/bc" is not inside "/a/b"). Lexical only: resolve links first where they matter.
bool PathIsWithin(std::string_view path, std::string_view folder);

}  // namespace platform
