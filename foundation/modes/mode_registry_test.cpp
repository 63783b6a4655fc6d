/*
 * Exercises the mode table, the DefineMode wrapper and the walk along menu keys, with small
 * lambdas in place of real modes and no engine: the tests call an entry's operation themselves
 * with an act code. Registrations live in the context, so a test holds a FreshContext while it
 * registers or looks up modes.
 */
#include "foundation/modes/mode_registry.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
  // -1 is negative like two of the result codes but is not one itself, so it can be registered.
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
  // These fail for three different reasons: a number the engine reads as a result, an empty
  // operation, and a number already claimed.
  const Case refused[] = {
      {kModeReadEvent, Leaves}, {kModeStay, Leaves}, {kModeAbort, Leaves}, {kModeCloseDrawing, Leaves},
      {1142, TModeProc{}},  // no operation
      {1134, Leaves},       // already taken
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(RegisterMode(c.number, c.proc, 4)) << c.number;
    // 1134 is left out because it is still found, under its first registration.
    if (c.number != 1134) {
      EXPECT_EQ(FindMode(c.number), nullptr) << c.number;
    }
  }
  // Still 8 and not the 4 offered in the loop: a refused registration leaves the existing entry
  // untouched.
  EXPECT_EQ(FindMode(1134)->stateSize, 8u);

  // A stand-in takes the number once the first registration is withdrawn.
  EXPECT_TRUE(UnregisterMode(1134));
  EXPECT_FALSE(UnregisterMode(1134));
  EXPECT_TRUE(RegisterMode(1134, Leaves, 16));
  EXPECT_EQ(FindMode(1134)->stateSize, 16u);
}

TEST(ModeRegistry, ATypedModePlacesItsStateAndHandsOverItsBlock) {
  // The fields have no initialisers, so the zeros seen on entry can come only from the
  // value-initialisation in DefineMode.
  struct TCountState {
    std::int32_t steps;
    std::int16_t seen;
  };
  struct TCountBlock {
    std::int16_t in = 0;
    std::int32_t out = 0;
  };
  std::vector<std::string> calls;
  const TModeEntry entry = DefineMode<TCountState, TCountBlock>(
      [&](TCountState& s, TCountBlock& b) {
        calls.push_back("enter " + std::to_string(s.steps) + " " + std::to_string(s.seen));
        s.seen = b.in;
        return kModeReadEvent;
      },
      [&](TCountState& s, TCountBlock& b) {
        // With in = 7 the first step gives 1 * 10 + 7 = 17 and asks for another event; the second
        // gives 2 * 10 + 7 = 27 and leaves.
        b.out = ++s.steps * 10 + s.seen;
        return s.steps < 2 ? kModeReadEvent : kModeLeave;
      },
      [&](TCountState& s, TCountBlock&) { calls.push_back("cancel after " + std::to_string(s.steps)); });
  EXPECT_EQ(entry.stateSize, sizeof(TCountState));

  // The frame's bytes are whatever the stack held: entering value-initialises the state.
  alignas(std::max_align_t) unsigned char frame[sizeof(TCountState)];
  std::memset(frame, 0xAB, sizeof frame);
  TCountBlock block;
  block.in = 7;
  EXPECT_EQ(entry.proc(kModeEnter, frame, &block), kModeReadEvent);
  EXPECT_EQ(entry.proc(kModeEvent, frame, &block), kModeReadEvent);
  EXPECT_EQ(block.out, 17);
  EXPECT_EQ(entry.proc(kModeEvent, frame, &block), kModeLeave);
  EXPECT_EQ(block.out, 27);
  // The frame is still there after the mode has left, so cancel finds the state with steps at 2.
  // The cancel lambda returns nothing; the wrapper supplies kModeLeave.
  EXPECT_EQ(entry.proc(kModeCancel, frame, &block), kModeLeave);
  EXPECT_EQ(calls, (std::vector<std::string>{"enter 0 0", "cancel after 2"}));

  // Without a cancel of its own, a cancel only leaves; a pointer block may be absent.
  int entered = 0;
  const TModeEntry optional = DefineMode<TCountState, std::int16_t*>(
      [&](TCountState&, std::int16_t* key) {
        entered = key ? *key : -1;
        return kModeLeave;
      },
      [](TCountState&, std::int16_t*) { return kModeLeave; });
  EXPECT_EQ(optional.proc(kModeEnter, frame, nullptr), kModeLeave);
  EXPECT_EQ(entered, -1);
  EXPECT_EQ(optional.proc(kModeCancel, frame, nullptr), kModeLeave);
  // Needed only from here on: making an entry and calling it directly does not touch the registry.
  FreshContext fresh;
  EXPECT_TRUE(RegisterMode(1134, optional));
  EXPECT_EQ(FindMode(1134)->stateSize, sizeof(TCountState));
}

TEST(ModeRegistry, AFreshContextKnowsNoModes) {
  {
    // The inner scope ends this context before the next begins. Had the entry survived, the lookup
    // would find it and the second registration would be refused.
    FreshContext fresh;
    ASSERT_TRUE(RegisterMode(107, Leaves, 0));
  }
  FreshContext fresh;
  EXPECT_EQ(FindMode(107), nullptr);
  EXPECT_TRUE(RegisterMode(107, Leaves, 0));
}

// A two-page menu (key 20 turns the page, key 1 of page two calls a sub-menu) and a sub-menu whose
// key 2 starts a command; the keys after the command's are its own.
TEST(ModeRegistry, MenuKeysLeadThroughTheMenusOnTheWay) {
  FreshContext fresh;
  // Reading keys[0] relies on ModeOfMenuKeys, which calls a walk only while keys are left. The
  // lambda captures nothing, as it must to convert to the plain function pointer TMenuKeyWalk.
  TModeEntry menu{Leaves, 0, [](std::int16_t self, std::span<const int> keys) -> TMenuKeyStep {
                    const bool pageTwo = keys[0] == 20;
                    // Key 20 alone only turns the page; without this return the next line would
                    // read past the end of the keys.
                    if (pageTwo && keys.size() == 1) return {self, 1};
                    const int key = keys[pageTwo ? 1 : 0];
                    const std::size_t used = pageTwo ? 2 : 1;
                    if (pageTwo && key == 1) return {600, used};
                    if (!pageTwo && key == 3) return {700, used};
                    return {self, used};
                  }};
  TModeEntry subMenu{Leaves, 0, [](std::int16_t self, std::span<const int> keys) -> TMenuKeyStep {
                       return {keys[0] == 2 ? std::int16_t{800} : self, 1};
                     }};
  ASSERT_TRUE(RegisterMode(500, menu));
  ASSERT_TRUE(RegisterMode(600, subMenu));
  ASSERT_TRUE(RegisterMode(800, Leaves, 0));
  const struct {
    std::vector<int> keys;
    std::int16_t mode;
  } cases[] = {
      {{}, 500},        {{20}, 500},        {{20, 1}, 600},    {{20, 1, 2}, 800},
      {{20, 1, 2, 5, 7}, 800}, {{20, 1, 4}, 600}, {{3, 1}, 700},  {{9}, 500},
  };
  // For 20, 1, 2, 5, 7 menu 500 uses two keys and leads to 600, which uses one and leads to 800;
  // that has no walk, so 5 and 7 are left to it. For 3, 1 the answer is 700 although nothing is
  // registered there: the walk stops at a number it cannot find and returns it.
  for (const auto& c : cases) EXPECT_EQ(ModeOfMenuKeys(500, c.keys), c.mode) << c.keys.size();
  EXPECT_EQ(ModeOfMenuKeys(42, std::vector<int>{1, 2}), 42) << "no such mode";
}

}  // namespace
}  // namespace kv
