// A new session's setup from the repository's own files, for the commands that make
// sessions: read before anything is made, carried out once the session is there.
#pragma once

#include <optional>

#include "session/manager.h"

namespace cmd {

// The flag of create and checkout that skips the setup files.
inline constexpr const char* kNoSetupFlag = "no-setup";
inline constexpr const char* kNoSetupUsage = "Skip the repository's setup files: nothing copied, nothing run";

// The repository's setup files, read before a session is made; an empty setup when
// `skip` (--no-setup). When a file is bad, prints "✗ <file>:<line>:<column>: <reason>"
// and, unless `retry` is empty, a tip naming it (the command again with --no-setup), and
// gives nothing: the command stops. Prints the files' warnings on standard error.
std::optional<session::RepoSetup> loadSetupOrReport(session::Manager& manager, bool skip, const std::string& retry);

// Copies into the session at `sessionPath` the ignored files the setup names that it
// lacks, with a progress line on a terminal, then the "📋 Copied …" line (not after an
// interrupt, which stops the copy: the caller tells it).
session::CopyResult copyIntoSession(session::Manager& manager, const session::RepoSetup& setup,
                                    const std::string& sessionPath);

// Sets up the session `made` just made (its branch made too when `madeBranch`): copies
// the ignored files the setup names, with a progress line on a terminal, then the
// "📋 Copied …" line, then runs the setup commands (see runSetupCommands). Nothing at
// all when no setup file is there. An interrupt is recorded, not the end of the program:
// false after one, once the session was taken back and "✗ interrupted, nothing was
// created" printed; the command stops. The caller opens an interrupt scope of its own
// before it makes the session, so that none is lost between the two.
bool SetUpNewSession(session::Manager& manager, const session::RepoSetup& setup, const session::SessionInfo& made,
                     bool madeBranch);

}  // namespace cmd
