// The text a session's row in the list gains after its name and branch: its state.
#pragma once

#include <cstdint>
#include <string>

#include "session/status.h"

namespace cmd {

// The parts of the state that apply, blank-separated, in this order: "+<n>" staged,
// "~<n>" modified, "?<n>" untracked, "!<n>" conflicted; "↑<n> ↓<m>" against the main
// branch (each only when not 0); "⇡<n> ⇣<m>" against the upstream, or "upstream gone";
// the waiting command's word; "setup incomplete"; "missing"; and the age of the last
// commit at `now` (seconds since 1970): "5m", "3h", "2d", "6w". Empty when none applies.
// Plain text: the selector gives it its colour.
std::string StatusText(const session::SessionStatus& status, std::int64_t now);

}  // namespace cmd
