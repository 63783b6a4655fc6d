#include "display/devices/display_list_driver.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

// Notes the rectangles SetViewport is given.
struct TViewportNotes final : TDPLDum {
  std::string rectangles;
  void SetViewport(std::int16_t viewport, TPoint16 w1, TPoint16 w2, TPoint16 v1, TPoint16 v2,
                   std::int16_t displayList) override {
    const auto corners = [](TPoint16 a, TPoint16 b) {
      return std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," + std::to_string(b.y);
    };
    rectangles = std::to_string(viewport) + " " + corners(w1, w2) + " " + corners(v1, v2) + " " +
                 std::to_string(displayList);
  }
};

TEST(DisplayListForwarding, SetViewportHandsOnNoEmptyOrMirroredRectangle) {
  testing::FreshContext fresh;
  TViewportNotes notes;
  SetCurrentDisplayListDriver(&notes);
  struct TCase {
    TPoint16 first, second;
    const char* window;  // the window as the driver gets it (the viewport is given the same corners)
  };
  const TCase cases[] = {
      {{0, 0}, {640, 480}, "0,0-640,480"},         // already in order
      {{5, 7}, {5, 7}, "5,7-6,8"},                 // equal: first + 1
      {{300, 200}, {10, 20}, "300,200-301,201"},   // reversed
      {{-8, 3}, {-9, 4}, "-8,3--7,4"},             // one coordinate only
      {{32767, 32767}, {0, 32767}, "32766,32766-32767,32767"},  // first + 1 would wrap round
  };
  for (const TCase& c : cases) {
    DisplayListSetViewport(3, c.first, c.second, c.first, c.second, 9);
    EXPECT_EQ(notes.rectangles, std::string("3 ") + c.window + " " + c.window + " 9");
  }
  SetCurrentDisplayListDriver(nullptr);
}

TEST(DisplayListIds, LayerIdsAndPickIdsFromRecordAddresses) {
  EXPECT_EQ(DisplayListLayerId({2, 64}), 65598);
  EXPECT_EQ(DisplayListLayerId({0, 32}), 32);
  EXPECT_EQ(DisplayListLayerId({-1, 0}), -32767);
  // The block number is the low half, so the end of the picks (-1) is an address with a negative
  // block, and every address comes back as it went.
  EXPECT_EQ(DisplayListPickId({2, 64}), 64 * 65536 + 2);
  EXPECT_EQ(PickIdAddress(-1).block, -1);
  for (const TEntityAddress a : {TEntityAddress{2, 64}, TEntityAddress{32767, 4064}, TEntityAddress{-1, 0}}) {
    const TEntityAddress back = PickIdAddress(DisplayListPickId(a));
    EXPECT_EQ(back.block, a.block);
    EXPECT_EQ(back.offset, a.offset);
  }
}

TEST(DisplayListDummy, LeavesLayersToTheCallerAndOutputsAsTheyWere) {
  testing::FreshContext fresh;
  IDisplayListDevice& dummy = CurrentDisplayListDriver();
  std::int32_t done = 1;
  DisplayListHideLayer(65598, done);
  EXPECT_EQ(done, 0);
  done = 1;
  DisplayListShowLayer(65598, done);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(DisplayListCanFillPolygon());
  TDisplayListStatus status{1, 2, 3, 4, 5, 6, 7};
  DisplayListStatus(status);
  EXPECT_EQ(status, (TDisplayListStatus{1, 2, 3, 4, 5, 6, 7}));
  std::int16_t id = 1000;
  DisplayListCreate(id);
  EXPECT_EQ(id, 1000);
  std::int32_t pick = 12;
  DisplayListPick(pick);
  EXPECT_EQ(pick, 12);
  dummy.SetOnBreak(-1);
  EXPECT_EQ(dummy.GetOnBreak(), -1);
}

TEST(DisplayListBreakCallback, AnswersOneAtTheCallAfterTheHandlerSawABreak) {
  testing::FreshContext fresh;
  IDisplayListDevice& device = CurrentDisplayListDriver();
  device.SetOnBreak(1);
  EXPECT_EQ(DisplayListBreakCallback(), 0);  // without a handler a break is never asked for
  device.SetOnBreak(0);
  int fired = 0;
  std::int16_t seen = 0;  // what CheckBreak would answer at each call
  device.SetOnBrkprss([&](IDisplayListDevice& sender) {
    ++fired;
    sender.SetOnBreak(seen);
  });
  EXPECT_EQ(DisplayListBreakCallback(), 0);
  seen = -1;  // Del pressed while the driver works
  EXPECT_EQ(DisplayListBreakCallback(), 0);
  seen = 0;
  EXPECT_EQ(DisplayListBreakCallback(), 1);
  EXPECT_EQ(DisplayListBreakCallback(), 0);
  EXPECT_EQ(fired, 4);
}

// The handler is called where it is kept, not copied: one that replaces itself (with another, or
// with none) still runs to its end with what it holds, and the next call finds the replacement.
TEST(DisplayListBreakCallback, AHandlerThatReplacesItselfRunsToItsEnd) {
  testing::FreshContext fresh;
  IDisplayListDevice& device = CurrentDisplayListDriver();
  std::vector<std::string> calls;
  const std::string held(64, 'a');  // on the heap: a handler freed while it runs is caught
  for (const bool withNext : {true, false}) {
    SCOPED_TRACE(withNext);
    calls.clear();
    device.SetOnBreak(0);
    device.SetOnBrkprss([&calls, &device, held, withNext](IDisplayListDevice& sender) {
      if (withNext) {
        device.SetOnBrkprss([&calls](IDisplayListDevice& s) {
          calls.push_back("next");
          s.SetOnBreak(1);
        });
      } else {
        device.SetOnBrkprss(nullptr);
      }
      calls.push_back(held.substr(0, 2));
      sender.SetOnBreak(0);
    });
    EXPECT_EQ(DisplayListBreakCallback(), 0);
    EXPECT_EQ(DisplayListBreakCallback(), 0);
    EXPECT_EQ(DisplayListBreakCallback(), withNext ? 1 : 0);
    const std::vector<std::string> expected =
        withNext ? std::vector<std::string>{"aa", "next", "next"} : std::vector<std::string>{"aa"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(static_cast<bool>(device.GetOnBrkprss()), withNext);
  }
}

}  // namespace
}  // namespace kv
