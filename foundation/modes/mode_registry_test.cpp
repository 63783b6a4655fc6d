#include <gtest/gtest.h>

#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FreshContext;

std::int16_t Leaves(TModeAct, void*, void*) { return kModeLeave; }

TEST(ModeRegistry, FindsWhatWasRegisteredAndCallsIt) {
  FreshContext fresh;
  int calls = 0;
  ASSERT_TRUE(RegisterMode(520, [&](TModeAct act, void* state, void* io) -> std::int16_t {
    ++calls;
    EXPECT_EQ(act, kModeEvent);
    EXPECT_EQ(state, &calls);
    EXPECT_EQ(io, nullptr);
    return kModeStay;
  }, 96));
  ASSERT_TRUE(RegisterMode(kNoDrawingRoot, Leaves, 0));

  const TModeEntry* entry = FindMode(520);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->stateSize, 96u);
  EXPECT_EQ(entry->proc(kModeEvent, &calls, nullptr), kModeStay);
  EXPECT_EQ(calls, 1);
  ASSERT_NE(FindMode(kNoDrawingRoot), nullptr);
  EXPECT_EQ(FindMode(521), nullptr);
}

TEST(ModeRegistry, RefusesWhatCouldNeverBeCalledAndKeepsTheFirstClaim) {
  FreshContext fresh;
  ASSERT_TRUE(RegisterMode(1134, Leaves, 8));
  struct Case {
    std::int16_t number;
    TModeProc proc;
  };
  const Case refused[] = {
      {kModeReadEvent, Leaves}, {kModeStay, Leaves}, {kModeAbort, Leaves}, {kModeCloseDrawing, Leaves},
      {1142, TModeProc{}},  // no operation
      {1134, Leaves},       // already taken
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(RegisterMode(c.number, c.proc, 4)) << c.number;
    if (c.number != 1134) {
      EXPECT_EQ(FindMode(c.number), nullptr) << c.number;
    }
  }
  EXPECT_EQ(FindMode(1134)->stateSize, 8u);

  // A stand-in takes the number once the first registration is withdrawn.
  EXPECT_TRUE(UnregisterMode(1134));
  EXPECT_FALSE(UnregisterMode(1134));
  EXPECT_TRUE(RegisterMode(1134, Leaves, 16));
  EXPECT_EQ(FindMode(1134)->stateSize, 16u);
}

TEST(ModeRegistry, AFreshContextKnowsNoModes) {
  {
    FreshContext fresh;
    ASSERT_TRUE(RegisterMode(107, Leaves, 0));
  }
  FreshContext fresh;
  EXPECT_EQ(FindMode(107), nullptr);
  EXPECT_TRUE(RegisterMode(107, Leaves, 0));
}

}  // namespace
}  // namespace kv
