// The document `list --json` prints: every session's state, for scripts and programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/status.h"

namespace cmd {

// The version of the document's shape; a change that could break a reader raises it.
inline constexpr int kSessionsJsonVersion = 1;

// {"version": 1, "sessions": [...]} with one object per session, in the list's order,
// indented by two blanks and ended by a line break. Text that is not UTF-8 (a folder's
// name can be any bytes) has each invalid byte replaced by U+FFFD.
std::string SessionsJson(const std::vector<session::SessionStatus>& statuses);

// The time as ISO 8601 in UTC, to the second: "2026-01-05T07:35:00Z".
std::string IsoTimeUtc(std::int64_t secondsSince1970);

}  // namespace cmd
