// The sessions document of `list --json`, written with nlohmann/json: its escaping of
// every character JSON needs escaped is well tested, and hand-written escapers are not.
#include "cmd/sessions_json.h"

#include <fmt/core.h>

#include <chrono>
#include <nlohmann/json.hpp>

namespace cmd {

namespace {

// ordered_json keeps an object's fields in the order they are written.
using Json = nlohmann::ordered_json;

// A default-built Json is null, so a reader sees null, not "", where there is no value.
Json orNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

// Fields print in the order assigned here, and every field is present in each object, null where a
// value is lacking.
Json sessionObject(const session::SessionStatus& s) {
  Json o;
  o["name"] = s.Name;
  o["branch"] = orNull(s.Branch);
  o["path"] = s.Path;
  o["main"] = s.Main;
  o["head"] = orNull(s.Head);
  o["upstream"] = s.Upstream ? Json(*s.Upstream) : Json();
  o["ahead"] = s.Ahead;
  o["behind"] = s.Behind;
  o["upstream_ahead"] = s.UpstreamAhead;
  o["upstream_behind"] = s.UpstreamBehind;
  o["upstream_gone"] = s.UpstreamGone;
  o["staged"] = s.Staged;
  o["modified"] = s.Modified;
  o["untracked"] = s.Untracked;
  o["conflicted"] = s.Conflicted;
  o["operation"] = orNull(s.Operation);
  o["missing"] = s.Missing;
  // Null keeps "no commit time" apart from 0, which would print as 1970-01-01T00:00:00Z.
  o["last_commit"] = s.LastCommit ? Json(IsoTimeUtc(*s.LastCommit)) : Json();
  o["setup_incomplete"] = s.SetupIncomplete;
  return o;
}

}  // namespace

std::string IsoTimeUtc(std::int64_t secondsSince1970) {
  using namespace std::chrono;
  const sys_seconds time{seconds(secondsSince1970)};
  // floor goes to the earlier day for negative times too: -1 gives 1969-12-31 and leaves 86399
  // seconds, 23:59:59. Truncation would give 1970-01-01 and a negative clock.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss<seconds> clock(time - day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                     clock.minutes().count(), clock.seconds().count());
}

std::string SessionsJson(const std::vector<session::SessionStatus>& statuses) {
  // Without array(), an empty list would be written as null instead of [].
  Json sessions = Json::array();
  for (const session::SessionStatus& s : statuses) sessions.push_back(sessionObject(s));
  Json document;
  document["version"] = kSessionsJsonVersion;
  document["sessions"] = std::move(sessions);
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace cmd
