// The state part of a session's row in the list.
#include "cmd/status_text.h"

#include <fmt/core.h>

#include <vector>

#include "text/text.h"

namespace cmd {

namespace {

// The age in its largest whole unit up to weeks: "5m" below an hour, "3h" below a day,
// "2d" below a week, then "6w". A commit from the future (a clock set wrong) is "0m".
std::string age(std::int64_t seconds) {
  constexpr std::int64_t kMinute = 60, kHour = 60 * kMinute, kDay = 24 * kHour, kWeek = 7 * kDay;
  if (seconds < 0) seconds = 0;
  if (seconds < kHour) return fmt::format("{}m", seconds / kMinute);
  if (seconds < kDay) return fmt::format("{}h", seconds / kHour);
  if (seconds < kWeek) return fmt::format("{}d", seconds / kDay);
  return fmt::format("{}w", seconds / kWeek);
}

}  // namespace

std::string StatusText(const session::SessionStatus& status, std::int64_t now) {
  std::vector<std::string> parts;
  auto count = [&](std::string_view sign, int n) {
    if (n > 0) parts.push_back(fmt::format("{}{}", sign, n));
  };
  count("+", status.Staged);
  count("~", status.Modified);
  count("?", status.Untracked);
  count("!", status.Conflicted);
  count("↑", status.Ahead);
  count("↓", status.Behind);
  if (status.UpstreamGone) {
    parts.emplace_back("upstream gone");
  } else {
    count("⇡", status.UpstreamAhead);
    count("⇣", status.UpstreamBehind);
  }
  if (!status.Operation.empty()) parts.push_back(status.Operation);
  if (status.SetupIncomplete) parts.emplace_back("setup incomplete");
  if (status.Missing) parts.emplace_back("missing");
  if (status.LastCommit) parts.push_back(age(now - *status.LastCommit));
  return text::Join(parts, " ");
}

}  // namespace cmd
