/*
 * Checks the ring through its public functions and by looking at slots, head and count directly.
 * The fixture tests work on the shared queue, the others on queues of their own or on none.
 * QueueAt sets up a ring at a chosen head and Drain turns what is left into a list of keys, so
 * that order, loss and overwriting show in one comparison.
 */
#include "engine/input/event_queue.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FreshContext;

TEventRecord KeyRecord(std::int16_t key) {
  TEventRecord r;
  MakeEvent(r, kEventClassKey, 1);
  r.data.key.key = key;
  return r;
}

// A queue whose head stands at `head`, holding `count` key records numbered from 1.
std::unique_ptr<TEventQueue> QueueAt(int head, int count) {
  auto q = CreateEventQueue();
  TEventRecord r;
  // Each round moves the head one slot on and leaves the count at 0, which brings the later
  // records across the wrap without setting head by hand.
  for (int i = 0; i < head; ++i) {
    EnqueueEvent(*q, KeyRecord(0));
    DequeueEvent(*q, r);
  }
  for (int i = 1; i <= count; ++i) EnqueueEvent(*q, KeyRecord(static_cast<std::int16_t>(i)));
  return q;
}

// The key codes as they would be read, leaving the queue empty.
std::vector<int> Drain(TEventQueue& q) {
  // A record of another class appears as its negated class, a move as -16, so it cannot pass for
  // an expected key.
  std::vector<int> keys;
  TEventRecord r;
  while (DequeueEvent(q, r)) keys.push_back(r.eventClass == kEventClassKey ? r.data.key.key : -r.eventClass);
  // Here r comes from the failed read that ended the loop.
  EXPECT_EQ(r.eventClass, 0) << "an empty queue gives a cleared record";
  return keys;
}

// The member is constructed before SetUp runs, so the queue is created while the fresh context
// exists. The fatal assertion matters because Q() dereferences the pointer.
class SharedQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateSharedEventQueue()); }
  TEventQueue& Q() { return *SharedEventQueue(); }
  FreshContext fresh;
};

TEST_F(SharedQueue, ThirtyThreePostsKeepTheFirstThirtyTwo) {
  for (int i = 1; i <= 32; ++i) EXPECT_TRUE(PostKeyEvent(0, static_cast<std::int16_t>(i)));
  EXPECT_TRUE(IsQueueFull(Q()));
  EXPECT_FALSE(PostKeyEvent(0, 33));
  // With head 0 this would step back to slot 31, which holds key 32; the drained list shows that
  // nothing was overwritten.
  EXPECT_FALSE(PushFrontEvent(Q(), KeyRecord(34)));
  std::vector<int> expected;
  for (int i = 1; i <= 32; ++i) expected.push_back(i);
  EXPECT_EQ(Drain(Q()), expected);
}

TEST_F(SharedQueue, TimerTicksShareOneSlot) {
  PostKeyEvent(0, 5);
  PostTimerEvent(0);
  PostMoveEvent(10, 20);
  PostTimerEvent(0);
  // Key, timer and move take slots 0, 1 and 2; the second tick only raises the count in slot 1.
  ASSERT_EQ(Q().count, 3);
  int index = -1;
  ASSERT_TRUE(FindEvent(Q(), kEventClassTimer, 1, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Q().slots[index].data.timer.ticks, 1u);
  // Once read, the next tick takes a slot of its own again.
  TEventRecord r;
  // Two reads take the key and the timer, leaving head 2 and count 1, so the next tick lands in
  // slot 3 with its own count of 7.
  DequeueEvent(Q(), r);
  DequeueEvent(Q(), r);
  PostTimerEvent(7);
  ASSERT_TRUE(FindEvent(Q(), kEventClassTimer, 1, index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(Q().slots[index].data.timer.ticks, 7u);
}

TEST_F(SharedQueue, PostsFillTheirClassData) {
  PostButtonEvent(3, 4, 2, 8, false);
  PostButtonEvent(5, 6, 2, 8, true);
  PostWindowEvent(0x41);
  TEventRecord r;
  ASSERT_TRUE(DequeueEvent(Q(), r));
  EXPECT_EQ(r.eventClass, kEventClassButton);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.data.button.x, 3);
  EXPECT_EQ(r.data.button.y, 4);
  EXPECT_EQ(r.data.button.button, 2);
  EXPECT_EQ(r.data.button.shift, 8);
  ASSERT_TRUE(DequeueEvent(Q(), r));
  EXPECT_EQ(r.code, 1);
  ASSERT_TRUE(DequeueEvent(Q(), r));
  EXPECT_EQ(r.eventClass, kEventClassWindow);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.data.window.refreshFlags, 0x41);
  EXPECT_EQ(r.data.window.node, nullptr);
  // Gives the flush a record to remove, since the three reads above emptied the queue.
  PostKeyEvent(0, 1);
  FlushEventQueue();
  EXPECT_TRUE(IsQueueEmpty(Q()));
}

TEST(EventQueue, PostsWithoutTheSharedQueueAreDropped) {
  FreshContext fresh;
  EXPECT_EQ(SharedEventQueue(), nullptr);
  EXPECT_FALSE(PostKeyEvent(0, 1));
  EXPECT_FALSE(PostTimerEvent(0));
  // Must simply return when there is no queue.
  FlushEventQueue();
}

TEST(EventQueue, PushFrontOnHeadZeroUsesTheLastSlotAndIsReadNext) {
  auto q = QueueAt(0, 2);
  ASSERT_TRUE(PushFrontEvent(*q, KeyRecord(9)));
  EXPECT_EQ(q->head, 31);
  EXPECT_EQ(q->slots[31].data.key.key, 9);
  EXPECT_EQ(Drain(*q), (std::vector<int>{9, 1, 2}));
}

TEST(EventQueue, SlotAccessCoversTheOccupiedSlotsAcrossTheWrap) {
  auto q = QueueAt(30, 4);  // slots 30, 31, 0 and 1
  struct {
    int index;
    int key;  // 0 when refused
  } const cases[] = {{30, 1}, {31, 2}, {0, 3}, {1, 4}, {33, 4}, {2, 0}, {29, 0}, {-1, 0}, {-31, 0}};
  // Slots 2 and 29 border the occupied run, 33 wraps to 1, and -31 is refused although it is
  // congruent to 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Key 77 is loaded first, so a refused read has something to clear.
    TEventRecord r = KeyRecord(77);
    EXPECT_EQ(ReadEventAt(*q, c.index, r), c.key != 0);
    EXPECT_EQ(r.eventClass, c.key ? kEventClassKey : 0);
    if (c.key) {
      EXPECT_EQ(r.data.key.key, c.key);
    }
    // Accepted writes put back the same key and refused ones offer 99, so the final drain must
    // still give 1 to 4.
    EXPECT_EQ(WriteEventAt(*q, c.index, KeyRecord(static_cast<std::int16_t>(c.key ? c.key : 99))), c.key != 0);
  }
  int index = 0;
  EXPECT_TRUE(FindEvent(*q, kEventClassKey, 1, index));
  EXPECT_EQ(index, 30) << "the scan starts at the head";
  EXPECT_FALSE(FindEvent(*q, kEventClassMove, 1, index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Drain(*q), (std::vector<int>{1, 2, 3, 4}));
}

TEST(EventQueue, MakeEventClearsTheRecordForItsClass) {
  TEventRecord r;
  // Overwrites the default initialisers, so the zeros checked below can only come from MakeEvent.
  std::memset(static_cast<void*>(&r), 0xA5, sizeof r);
  MakeEvent(r, kEventClassWindow, 6);
  EXPECT_EQ(r.source, nullptr);
  EXPECT_EQ(r.target, nullptr);
  EXPECT_EQ(r.eventClass, kEventClassWindow);
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.data.window.node, nullptr);
  EXPECT_EQ(r.data.window.height, 0);
  EXPECT_EQ(r.data.window.refreshFlags, 0);
  // Not one of the ten classes: a cleared record.
  MakeEvent(r, 3, 5);
  EXPECT_EQ(r.eventClass, 0);
  EXPECT_EQ(r.code, 0);
}

}  // namespace
}  // namespace kv
