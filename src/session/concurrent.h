// Read-only steps run side by side on a few threads, their outcomes taken in order.
#pragma once

#include <cstddef>
#include <functional>

namespace session {

// The most threads RunInOrder starts: each mostly waits for a git run, and a few runs at
// a time already keep a small machine's cores busy.
inline constexpr size_t kMaxThreads = 4;

// Runs task(i) for every i below `count` on as many threads as the machine has cores, up
// to kMaxThreads, and calls done(i) on the calling thread in order of i, each as soon as
// task i and every task before it have ended. Tasks must not touch what another task or
// done() uses. Without threads (one task, a machine of one core, or none could be
// started) everything runs on the calling thread. The children tasks start are shielded
// from the terminal's interrupts when the caller's would be (platform::ShieldChildren).
void RunInOrder(size_t count, const std::function<void(size_t)>& task, const std::function<void(size_t)>& done);

}  // namespace session
