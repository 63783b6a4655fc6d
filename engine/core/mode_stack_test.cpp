#include "engine/core/mode_stack.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FreshContext;

class ModeStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AllocModeStack()); }
  FreshContext fresh_;
};

// Fills `count` frames of `size` bytes, then pushes one of `lastSize` bytes.
struct FitCase {
  std::string name;
  std::size_t size;
  int count;
  std::size_t lastSize;
  bool fits;
};

TEST_F(ModeStackTest, APushFitsUpToTheLastReckonedByte) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  const FitCase cases[] = {
      {"one frame ending at the limit", 0, 0, 199988, true},
      {"one byte more", 0, 0, 199989, false},
      {"after a 5-byte record reckoned as 8", 5, 1, 199968, true},
      {"after a 5-byte record, one byte more", 5, 1, 199969, false},
      {"empty records up to the limit", 0, 16666, 0, false},  // 16666 * 12 = 199,992: 12 more is 4 too many
      {"1-byte records fill the limit exactly", 1, 12499, 1, true},
      {"1-byte records, one frame more", 1, 12500, 0, false},
      {"a size that would wrap the sum", 0, 1, kMax, false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModeStack();
    for (int i = 0; i < c.count; ++i) {
      ASSERT_TRUE(PushMode(static_cast<std::int16_t>(i % 1000), c.size, nullptr));
      std::memset(CurrentState(), 0x5A, c.size);  // the sanitizer checks the record is in the area
    }
    const int depth = ModeDepth();
    const int top = ModeStackTop();
    const std::int16_t mode = CurrentMode();
    void* state = CurrentState();
    EXPECT_EQ(PushMode(3, c.lastSize, nullptr), c.fits);
    EXPECT_EQ(ModeStackOverflowed(), !c.fits);
    if (c.fits) {
      EXPECT_EQ(ModeStackTop(), kModeStackSize);
      std::memset(CurrentState(), 0xA5, c.lastSize);
    } else {
      EXPECT_EQ(ModeDepth(), depth);
      EXPECT_EQ(ModeStackTop(), top);
      EXPECT_EQ(CurrentMode(), mode);
      EXPECT_EQ(CurrentState(), state);
    }
  }
}

// The mode that asked for the push stays on top, so the abort that follows cancels it like every
// frame below it; only a reset clears the flag.
TEST_F(ModeStackTest, ARefusedPushKeepsTheAskingModeCurrent) {
  int rootIo = 0;
  int callerIo = 0;
  ASSERT_TRUE(PushMode(kRootMode, 64, &rootIo));
  ASSERT_TRUE(PushMode(520, 150000, &callerIo));
  void* callerState = CurrentState();

  EXPECT_FALSE(PushMode(3, 60000, callerState));
  EXPECT_TRUE(ModeStackOverflowed());
  EXPECT_EQ(CurrentMode(), 520);
  EXPECT_EQ(CurrentState(), callerState);
  EXPECT_EQ(CurrentIo(), &callerIo);
  ASSERT_EQ(ModeDepth(), 2);

  ASSERT_TRUE(PopMode());
  EXPECT_TRUE(ModeStackOverflowed());
  ResetModeStack();
  EXPECT_FALSE(ModeStackOverflowed());
  EXPECT_TRUE(PushMode(kRootMode, 64, &rootIo));
}

TEST_F(ModeStackTest, FramesAreLaidUpwardAndWalkedFromEitherEnd) {
  struct Pushed {
    std::int16_t mode;
    std::size_t size;
    int offset;     // reckoned
    int stateSize;  // reckoned
  };
  const Pushed pushed[] = {{kNoDrawingRoot, 5, 0, 8}, {520, 0, 20, 0}, {3, 13, 32, 16}, {1134, 4096, 60, 4096}};
  int io[4] = {};
  std::vector<void*> states;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(PushMode(pushed[i].mode, pushed[i].size, &io[i]));
    states.push_back(CurrentState());
    std::memset(CurrentState(), i + 1, pushed[i].size);
  }
  EXPECT_EQ(ModeStackTop(), 60 + 12 + 4096);

  const auto frames = ModeFrames();
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].mode, pushed[i].mode);
    EXPECT_EQ(frames[i].io, &io[i]);
    EXPECT_EQ(frames[i].offset, pushed[i].offset);
    EXPECT_EQ(frames[i].stateSize, pushed[i].stateSize);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frames[i].state) % alignof(std::max_align_t), 0u);
    // No record overlaps the next one.
    const auto* bytes = static_cast<const unsigned char*>(frames[i].state);
    for (std::size_t b = 0; b < pushed[i].size; ++b) ASSERT_EQ(bytes[b], i + 1);
  }

  // Popping walks the same frames from the top; after the root the stack remembers its number.
  for (int i = 3; i >= 0; --i) {
    EXPECT_EQ(CurrentMode(), pushed[i].mode);
    EXPECT_EQ(CurrentState(), states[i]);
    EXPECT_EQ(CurrentIo(), &io[i]);
    ASSERT_TRUE(PopMode());
    EXPECT_EQ(ModeStackTop(), pushed[i].offset);
  }
  EXPECT_EQ(ModeDepth(), 0);
  EXPECT_EQ(CurrentMode(), kNoDrawingRoot);
  EXPECT_EQ(CurrentState(), nullptr);
  EXPECT_EQ(CurrentIo(), nullptr);
  EXPECT_TRUE(ModeFrames().empty());
  EXPECT_FALSE(PopMode());
  EXPECT_EQ(ModeStackTop(), 0);
}

// Frames go without any call to their modes, and the memory is cleared only once, at allocation:
// a mode sets up its own record when it is entered.
TEST_F(ModeStackTest, DroppedFramesLeaveTheirBytesForTheNextPush) {
  ASSERT_TRUE(PushMode(kRootMode, 16, nullptr));
  const auto* fresh = static_cast<const unsigned char*>(CurrentState());
  for (int b = 0; b < 16; ++b) ASSERT_EQ(fresh[b], 0);
  ASSERT_TRUE(PushMode(520, 32, nullptr));
  void* dropped = CurrentState();
  std::memset(dropped, 0x77, 32);

  ASSERT_TRUE(PopMode());
  ASSERT_TRUE(PushMode(521, 32, nullptr));
  EXPECT_EQ(CurrentState(), dropped);
  EXPECT_EQ(static_cast<const unsigned char*>(dropped)[31], 0x77);

  ResetModeStack();
  EXPECT_EQ(ModeDepth(), 0);
  EXPECT_EQ(ModeStackTop(), 0);
  ASSERT_TRUE(PushMode(kRootMode, 48, nullptr));
  EXPECT_EQ(static_cast<const unsigned char*>(CurrentState())[16 + 31], 0x77);
}

TEST(ModeStack, WithoutItsMemoryEveryPushIsRefused) {
  FreshContext fresh;
  EXPECT_FALSE(PushMode(kRootMode, 0, nullptr));
  EXPECT_TRUE(ModeStackOverflowed());
  ASSERT_TRUE(AllocModeStack());
  EXPECT_FALSE(ModeStackOverflowed());
  EXPECT_TRUE(PushMode(kRootMode, 0, nullptr));
  FreeModeStack();
  EXPECT_FALSE(PushMode(kRootMode, 0, nullptr));
}

}  // namespace
}  // namespace kv
