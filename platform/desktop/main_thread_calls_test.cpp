/*
 * Checks that posted calls wait for the main thread, keep their order and wake the loop once each,
 * and that pumping the headless source runs them too.
 */
#include "platform/desktop/main_thread_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/desktop/event_source_headless.h"

namespace kv::platform {
namespace {

TEST(MainThreadCalls, WorkersCallsRunOnTheMainThreadInOrder) {
  std::atomic<int> wakes{0};
  SetMainThreadWake([&] { ++wakes; });
  std::vector<int> ran;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      PostToMainThread([&ran, i, mainThread] {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        ran.push_back(i);
      });
  });
  worker.join();
  EXPECT_EQ(wakes, 3);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(PendingMainThreadCalls(), 3u);
  // A call queued by a call waits for the next round.
  PostToMainThread([&] { PostToMainThread([&] { ran.push_back(9); }); });
  // The worker's three calls and the outer one make 4; the inner one, queued during this run, is
  // the 1 of the next.
  EXPECT_EQ(RunMainThreadCalls(), 4u);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(RunMainThreadCalls(), 1u);
  EXPECT_EQ(ran.back(), 9);
  // The hook refers to the local counter and the queue outlives the test, so it is cleared before
  // returning.
  SetMainThreadWake(nullptr);
}

TEST(MainThreadCalls, TheHeadlessSourceRunsThemWhenItPumps) {
  THeadlessEventSource source;
  bool ran = false;
  PostToMainThread([&] { ran = true; });
  EXPECT_TRUE(source.Pump(false));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(source.Pump(false));
}

}  // namespace
}  // namespace kv::platform
