// A small pool for independent read-only steps; the caller sees their outcomes in order.
#include "session/concurrent.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/interrupt.h"

namespace session {

namespace {

// As many threads as the machine has cores, up to kMaxThreads. Each task is mostly a git
// run that keeps a core busy: more runs side by side than cores only wait their turn,
// and each extra thread's children cost more CPU time than the same runs one after
// another.
size_t threadsThatHelp() {
  const size_t cores = std::thread::hardware_concurrency();
  // Not known: two, which helps wherever more than one core is there.
  return cores == 0 ? 2 : std::min(cores, kMaxThreads);
}

}  // namespace

void RunInOrder(size_t count, const std::function<void(size_t)>& task, const std::function<void(size_t)>& done) {
  if (count <= 1 || threadsThatHelp() <= 1) {
    for (size_t i = 0; i < count; ++i) {
      task(i);
      done(i);
    }
    return;
  }

  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finishedOne;
  std::vector<bool> finished(count, false);
  // The tasks' children are shielded from the terminal as the caller's would be.
  const bool shield = platform::ShieldChildren();
  auto work = [&] {
    std::optional<platform::ShieldedChildren> shielded;
    if (shield) shielded.emplace();
    for (size_t i = next++; i < count; i = next++) {
      task(i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        finished[i] = true;
      }
      finishedOne.notify_all();
    }
  };

  std::vector<std::thread> threads;
  for (size_t n = std::min(count, threadsThatHelp()); threads.size() < n;) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads already started, or this one, do the work
    }
  }
  if (threads.empty()) work();

  for (size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finishedOne.wait(lock, [&] { return finished[i]; });
    }
    done(i);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace session
