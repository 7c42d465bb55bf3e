// Reading pull requests' and remotes' addresses.
#include "session/pull_request.h"

#include <fmt/core.h>

#include "text/text.h"

namespace session {
namespace {

// Splits pull request and remote addresses into parts by hand and compares or rebuilds them,
// without any network or git call. The pull request reader takes segments off the front of one
// shrinking view and checks each strictly. Both remote functions go through remoteParts, which
// reports an address it cannot read as an empty host, so RemoteNamesRepository answers false and
// RepositoryAddressLike falls back to https.
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isHostName(std::string_view host) {
  // With the empty label of ".." refused here and ":" or "@" refused by the loop, a port or user
  // in the host part fails the whole address.
  if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.' ||
      host.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : host) {
    if (!isAsciiAlnum(c) && c != '.' && c != '-') return false;
  }
  return true;
}

std::optional<int> parseNumber(std::string_view digits) {
  // Nine digits at most keep the value at or below 999999999, so the sum below cannot overflow a
  // 32-bit int. Refusing a leading zero also rules out 0 itself.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Takes the text up to the next "/" off `rest`.
std::string_view takeSegment(std::string_view& rest) {
  size_t slash = rest.find('/');
  std::string_view segment = rest.substr(0, slash);
  // Without a slash the segment is all of `rest`, which must then be emptied: npos + 1 wraps to 0
  // and would remove nothing. Further calls give empty segments.
  rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
  return segment;
}

// The host, user and path of a remote's address; empty parts when it is none of the
// forms git reads as a network address.
struct RemoteParts {
  // Views into the address passed to remoteParts, valid only as long as its text.
  std::string_view user, host, path;
  bool scpLike = false;
  bool ssh = false;
};

RemoteParts remoteParts(std::string_view url) {
  RemoteParts parts;
  size_t scheme = url.find("://");
  std::string_view rest;
  if (scheme != std::string_view::npos) {
    std::string_view name = url.substr(0, scheme);
    parts.ssh = name == "ssh" || name == "git+ssh";
    rest = url.substr(scheme + 3);
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view authority = rest.substr(0, slash);
    parts.path = rest.substr(slash + 1);
    // The last "@" divides user from host, so a user part may itself contain one.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      parts.user = authority.substr(0, at);
      authority.remove_prefix(at + 1);
    }
    parts.host = authority.substr(0, authority.find(':'));
    return parts;
  }
  // user@host:path, the colon before any slash.
  size_t colon = url.find(':');
  // A slash before the first colon means a path, as in "./a:b", not a host.
  if (colon == std::string_view::npos || url.substr(0, colon).find('/') != std::string_view::npos) return {};
  std::string_view authority = url.substr(0, colon);
  parts.path = url.substr(colon + 1);
  parts.scpLike = true;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.user = authority.substr(0, at);
    authority.remove_prefix(at + 1);
  }
  parts.host = authority;
  return parts;
}

}  // namespace

bool IsRepositoryName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.front() == '-') return false;
  for (char c : name) {
    if (!isAsciiAlnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

std::optional<PullRequestAddress> ParsePullRequestAddress(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  if (!text.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  PullRequestAddress address;
  address.Host = std::string(takeSegment(rest));
  address.Owner = std::string(takeSegment(rest));
  address.Repo = std::string(takeSegment(rest));
  // Missing segments arrive here as empty strings, which both checks refuse.
  if (!isHostName(address.Host) || !IsRepositoryName(address.Owner) || !IsRepositoryName(address.Repo)) {
    return std::nullopt;
  }
  if (takeSegment(rest) != "pull") return std::nullopt;
  // `rest` is not consumed here, so the tail keeps its slash: "12/files" gives number 12 and tail
  // "/files", while "12/files/x" is refused.
  size_t slash = rest.find('/');
  std::optional<int> number = parseNumber(rest.substr(0, slash));
  if (!number) return std::nullopt;
  if (slash != std::string_view::npos) {
    std::string_view tail = rest.substr(slash);
    if (tail != "/" && tail != "/files" && tail != "/commits" && tail != "/checks") return std::nullopt;
  }
  address.Number = *number;
  return address;
}

std::optional<int> ParsePullRequestNumber(std::string_view text) {
  constexpr std::string_view kPrefix = "pr:";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  return parseNumber(text.substr(kPrefix.size()));
}

bool RemoteNamesRepository(std::string_view url, std::string_view host, std::string_view owner, std::string_view repo) {
  RemoteParts parts = remoteParts(url);
  if (parts.host.empty()) return false;
  std::string_view path = parts.path;
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  // Comes after the trailing slashes are gone, so that "o/r.git/" also matches "o/r".
  if (path.ends_with(".git")) path.remove_suffix(4);
  return text::AsciiLower(parts.host) == text::AsciiLower(host) &&
         text::AsciiLower(path) == text::AsciiLower(std::string(owner) + "/" + std::string(repo));
}

std::string RepositoryAddressLike(std::string_view like, std::string_view host, std::string_view owner,
                                  std::string_view repo) {
  RemoteParts parts = remoteParts(like);
  // An ssh address without a user takes the https form below, as does an https one, whose user
  // part is not carried over.
  if ((parts.scpLike || parts.ssh) && !parts.user.empty()) {
    return fmt::format("{}@{}:{}/{}.git", parts.user, host, owner, repo);
  }
  return fmt::format("https://{}/{}/{}.git", host, owner, repo);
}

}  // namespace session
