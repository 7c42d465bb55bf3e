// Lock files: taking one, waiting for its holder, taking over one left behind.
#include "platform/lock_file.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/files.h"
#include "text/text.h"

namespace platform {
namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(100);

// The process a lock file names; 0 when it names none (gone, empty or not a number).
long holderOf(const std::string& path) {
  errors::Result<std::string> content = ReadWholeFile(path, 64);
  if (!content.ok()) return 0;
  std::string digits = text::Trim(*content);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  errno = 0;
  long pid = std::strtol(digits.c_str(), nullptr, 10);
  return errno == 0 && pid > 0 ? pid : 0;
}

// A lock file is left behind when the process it names is gone. One that names this
// process was left by an earlier process of the same id: this one takes each lock once.
// Under the guard, a file that names no process is left behind too: its maker wrote it
// under the guard and died before it was done.
bool leftBehind(long holder) {
  if (holder == 0) return true;
  return holder == CurrentProcessId() || !ProcessAlive(holder);
}

struct Step {
  bool taken = false;
  long holder = 0;
  std::optional<errors::Error> failure;
};

// One try: makes the lock file, or takes over one left behind. Without `guarded`, what
// is left behind is only told.
Step tryTake(const std::string& path, const std::string& content, bool guarded) {
  Step step;
  for (int tries = 0; tries < 2; ++tries) {
    errors::Result<bool> made = CreateFileExclusive(path, content);
    if (!made.ok()) {
      step.failure = made.error();
      return step;
    }
    if (*made) {
      step.taken = true;
      return step;
    }
    step.holder = holderOf(path);
    if (!guarded || !leftBehind(step.holder)) return step;
    if (errors::Status removed = RemoveFile(path); !removed.ok()) {
      step.failure = removed.error();
      return step;
    }
  }
  return step;
}

}  // namespace

LockFile::LockFile(LockFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

LockFile::~LockFile() { release(); }

void LockFile::release() {
  if (path_.empty()) return;
  // Only while it still names this process: one that was taken over is another's now.
  errors::Result<SystemFileLock> guard = SystemFileLock::Take(path_ + ".guard");
  if (holderOf(path_) == CurrentProcessId()) (void)RemoveFile(path_);
  path_.clear();
}

LockAttempt TakeLockFile(const std::string& path, std::chrono::milliseconds patience) {
  const std::string content = std::to_string(CurrentProcessId()) + "\n";
  const auto deadline = std::chrono::steady_clock::now() + patience;
  LockAttempt attempt;
  for (;;) {
    Step step;
    {
      // Held only for the moment of the decision.
      errors::Result<SystemFileLock> guard = SystemFileLock::Take(path + ".guard");
      step = tryTake(path, content, guard.ok());
    }
    if (step.failure) {
      attempt.error = std::move(step.failure);
      return attempt;
    }
    if (step.taken) {
      attempt.Lock = LockFile(path);
      return attempt;
    }
    attempt.HolderPid = step.holder;
    if (std::chrono::steady_clock::now() + kRetryInterval > deadline) return attempt;
    std::this_thread::sleep_for(kRetryInterval);
  }
}

}  // namespace platform
