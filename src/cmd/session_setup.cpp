// A new session's setup from the repository's own files: read before the session is
// made, the copy of ignored files once it is there.
#include "cmd/session_setup.h"

#include <fmt/core.h>

#include <chrono>

#include "cmd/setup_commands.h"
#include "platform/interrupt.h"
#include "ui/console.h"
#include "ui/signs.h"
#include "ui/sink.h"

namespace cmd {
namespace {

// A size for people: bytes below a KiB, else one decimal in the largest binary unit
// that keeps the number at 1 or more ("1.5 KiB", "200.0 MiB").
std::string sizeText(uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string filesText(uint64_t files) { return fmt::format("{} {}", files, files == 1 ? "file" : "files"); }

// The line a copy that runs long redraws in place on a terminal: not before a second has
// passed, at most a few times a second, and never into a pipe or a file.
class ProgressLine {
 public:
  ProgressLine() : start_(Clock::now()), shown_(ui::OutputSink().IsTerminal()) {}
  ~ProgressLine() { Clear(); }

  void Update(const session::CopyProgress& progress) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    const std::string line = fmt::format("📋 Copying… {} ({})", filesText(progress.Files), sizeText(progress.Bytes));
    ui::OutputSink().Write("\r" + ui::Shown(line) + "\x1b[K");
    ui::OutputSink().Flush();
  }

  // Takes the line away, leaving the cursor at the start of an empty line.
  void Clear() {
    if (!drawn_) return;
    drawn_ = false;
    ui::OutputSink().Write("\r\x1b[K");
    ui::OutputSink().Flush();
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  Clock::time_point last_{};
  bool shown_ = false;
  bool drawn_ = false;
};

}  // namespace

std::optional<session::RepoSetup> loadSetupOrReport(session::Manager& manager, bool skip, const std::string& retry) {
  if (skip) return session::RepoSetup{};
  errors::Result<session::RepoSetup> setup = manager.LoadRepoSetup();
  if (!setup) {
    ui::Errorf("✗ {}", setup.error().Message());
    if (!retry.empty()) ui::Infof("  Tip: fix the file, or go on without the setup files: {}", retry);
    return std::nullopt;
  }
  for (const std::string& warning : setup->Warnings) ui::ErrorStreamLine("⚠️  " + warning);
  return std::move(*setup);
}

session::CopyResult copyIntoSession(session::Manager& manager, const session::RepoSetup& setup,
                                    const std::string& sessionPath) {
  session::CopyResult copied;
  {
    ProgressLine progress;
    copied = manager.CopyIgnoredFiles(setup, sessionPath,
                                      [&](const session::CopyProgress& p) { progress.Update(p); });
  }
  if (copied.Interrupted || platform::Interrupted()) return copied;
  ui::Infof("📋 Copied {} ({}) from the main worktree", filesText(copied.Files), sizeText(copied.Bytes));
  if (!copied.ok()) ui::Warningf("⚠️  Copying stopped: {}", copied.error->Message());
  return copied;
}

bool SetUpNewSession(session::Manager& manager, const session::RepoSetup& setup, const session::SessionInfo& made,
                     bool madeBranch) {
  if (!setup.Present) return true;
  platform::InterruptScope interrupts;
  session::CopyResult copied;
  if (!setup.Copy.empty()) copied = copyIntoSession(manager, setup, made.Path);
  // Also an interrupt that came after the session was made, before its setup began.
  if (!copied.Interrupted && !platform::Interrupted()) {
    if (runSetupCommands(manager, setup, made) != SetupCommandsOutcome::Interrupted) return true;
  }
  ui::Errorf("✗ {}", manager.TakeBackNewSession(made, madeBranch, copied).Message());
  return false;
}

}  // namespace cmd
