// The session list's status run, and its reading.
#include "git/status.h"

#include <charconv>

#include "git/run.h"
#include "text/text.h"

namespace git {

namespace {

using platform::OutputMode;

// The next NUL-ended field of `rest`, taken off its front.
std::string_view nextField(std::string_view& rest) {
  size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

// "+3" or "-2": the number after the sign.
std::optional<int> signedCount(std::string_view word) {
  if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(word.data() + 1, word.data() + word.size(), n);
  if (ec != std::errc() || end != word.data() + word.size() || n < 0) return std::nullopt;
  return n;
}

}  // namespace

WorktreeStatus ParseWorktreeStatus(std::string_view output) {
  constexpr std::string_view kOid = "# branch.oid ";
  constexpr std::string_view kUpstream = "# branch.upstream ";
  constexpr std::string_view kAheadBehind = "# branch.ab ";
  WorktreeStatus status;
  while (!output.empty()) {
    std::string_view field = nextField(output);
    if (field.starts_with(kOid)) {
      std::string_view oid = field.substr(kOid.size());
      if (oid != "(initial)") status.Commit = oid;
    } else if (field.starts_with(kUpstream)) {
      status.Upstream = field.substr(kUpstream.size());
    } else if (field.starts_with(kAheadBehind)) {
      std::string_view counts = field.substr(kAheadBehind.size());
      size_t blank = counts.find(' ');
      if (blank != std::string_view::npos) {
        status.UpstreamAhead = signedCount(counts.substr(0, blank));
        status.UpstreamBehind = signedCount(counts.substr(blank + 1));
      }
    } else if (field.size() >= 4 && (field[0] == '1' || field[0] == '2') && field[1] == ' ') {
      // "1 XY ..." or "2 XY ...": X is the index's side, Y the worktree's; "." unchanged.
      if (field[2] != '.') ++status.Staged;
      if (field[3] != '.') ++status.Modified;
      // A rename or copy names the path it came from in a field of its own.
      if (field[0] == '2') nextField(output);
    } else if (field.starts_with("u ")) {
      ++status.Conflicted;
    } else if (field.starts_with("? ")) {
      ++status.Untracked;
    }
  }
  return status;
}

errors::Result<WorktreeStatus> GetWorktreeStatus(const std::string& dir) {
  // Standard error apart: it is no entry, but it says why git failed.
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {kNoOptionalLocks, "status", "--porcelain=v2", "-z", "--branch"});
  if (!r.ok()) return RunError(r);
  return ParseWorktreeStatus(r.output);
}

errors::Result<std::int64_t> GetCommitTime(const std::string& dir, const std::string& commit) {
  platform::ProcessResult r =
      Run(dir, OutputMode::Separate, {"log", "-1", "--format=%ct", "--end-of-options", commit, "--"});
  if (!r.ok()) return RunError(r);
  std::optional<long long> time = text::ParseLeadingInt(text::TrimView(r.output));
  if (!time) return errors::Error("unexpected output of git log: " + text::Trim(r.output));
  return static_cast<std::int64_t>(*time);
}

}  // namespace git
