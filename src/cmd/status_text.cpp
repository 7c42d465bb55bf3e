// The state part of a session's row in the list.
#include "cmd/status_text.h"

namespace cmd {

std::string StatusText(const session::SessionStatus&, std::int64_t) { return ""; }

}  // namespace cmd
