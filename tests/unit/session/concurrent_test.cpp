// Steps run side by side: every one runs once, their outcomes come in order, and a later
// step does not wait for an earlier one to end.
#include "session/concurrent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

TEST(RunInOrder, EachStepOnceOutcomesInOrder) {
  for (size_t count : {0u, 1u, 2u, 7u, 50u}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> ran(count);
    std::vector<size_t> seen;
    session::RunInOrder(
        count, [&](size_t i) { ++ran[i]; },
        [&](size_t i) {
          EXPECT_EQ(ran[i], 1);
          seen.push_back(i);
        });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(ran[i], 1);
    std::vector<size_t> inOrder(count);
    for (size_t i = 0; i < count; ++i) inOrder[i] = i;
    EXPECT_EQ(seen, inOrder);
  }
}

// The first step ends only once the second has run: with one thread this would never
// end (the wait gives up after a while and the test fails instead of hanging).
TEST(RunInOrder, StepsRunSideBySide) {
  std::mutex mutex;
  std::condition_variable changed;
  bool secondRan = false;
  bool firstSawSecond = false;
  session::RunInOrder(
      2,
      [&](size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        if (i == 1) {
          secondRan = true;
          changed.notify_all();
        } else {
          firstSawSecond = changed.wait_for(lock, std::chrono::seconds(30), [&] { return secondRan; });
        }
      },
      [](size_t) {});
  EXPECT_TRUE(firstSawSecond);
}

}  // namespace
