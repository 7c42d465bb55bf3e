// Pull requests' web addresses and remotes' addresses: reading them strictly, telling
// which remote holds a repository, and the address of a fork beside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace session {

// https://<host>/<owner>/<repo>/pull/<number>, read strictly.
struct PullRequestAddress {
  std::string Host, Owner, Repo;
  int Number = 0;

  bool operator==(const PullRequestAddress&) const = default;
};

// The parts of a pull request's web address: "https://", a host name (letters, digits,
// dots and dashes), an owner and a repository (see IsRepositoryName), "pull", a number
// from 1 without leading zeros, and at most one more of "/", "/files", "/commits",
// "/checks". Nothing for anything else: another scheme, a port, a query, a fragment.
std::optional<PullRequestAddress> ParsePullRequestAddress(std::string_view text);

// The number of "pr:<number>"; nothing when the rest is not a number from 1 without
// leading zeros.
std::optional<int> ParsePullRequestNumber(std::string_view text);

// Whether `name` may be an owner's or a repository's name in an address: letters, digits,
// ".", "_" and "-", not starting with "-", and not "." or "..".
bool IsRepositoryName(std::string_view name);

// Whether the remote address `url` (https://, http://, ssh://, git://, or scp-like
// user@host:path, with or without ".git") names <host>/<owner>/<repo>, case aside.
bool RemoteNamesRepository(std::string_view url, std::string_view host, std::string_view owner, std::string_view repo);

// The address of <owner>/<repo> on `host` in the form of `like`, a remote's address: an
// scp-like or ssh:// address gives "<user>@<host>:<owner>/<repo>.git" with its user, any
// other "https://<host>/<owner>/<repo>.git".
std::string RepositoryAddressLike(std::string_view like, std::string_view host, std::string_view owner,
                                  std::string_view repo);

}  // namespace session
