// Opening a web address in the user's browser with the system's own opener.
#pragma once

#include <string>
#include <string_view>

#include "errors/errors.h"

namespace platform {

// A single http(s) address: the scheme, then no blank or control character anywhere.
bool IsWebAddress(std::string_view text);

// Opens `address` in the browser and waits for the opener to end. The opener is the first
// that is found of this system's own one and then the others in their usual order
// ("open", "xdg-open", "cmd /c start"); none found gives "unable to detect platform to
// open browser". Only what IsWebAddress accepts, trimmed, is handed over ("not a web
// address" otherwise): an opener acts on whatever it gets, a file, an option or a
// command. A failed opener gives its own report.
//
// POSIX (browser_posix.cpp): "xdg-open" first on Linux and the other free Unixes, where an
// "open" may be something else entirely (Debian's run-mailcap "open" cannot open a web
// address); "open" first on macOS. Each is looked for with "which".
//
// Windows (browser_windows.cpp) provides this same function: the Windows way first,
// "cmd" "/c" "start" with an empty window title before the address, the address quoted
// so that cmd reads none of & | ^ < > % in it, then the others as above.
errors::Status OpenInBrowser(const std::string& address);

}  // namespace platform
