// Mode 3005 through the engine harness: the operation keys, the fill choice, a polygon input that
// is given up, and a pick that is no polygon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "render/images/polygon_cut.h"
#include "render/photo/construction_entities.h"

namespace kv {
namespace {

// The member h is built before the constructor body runs, so the harness is in place when the mode
// is registered, anew for each test. The tests queue keys and points first, and the next Run takes
// them up.
class PolygonCutModeTest : public ::testing::Test {
 protected:
  PolygonCutModeTest() { RegisterPolygonCutMode(); }
  static std::int16_t Key(int n) { return FunctionKeyCode(n); }
  static bool On(int n) { return GetKey(n)->toggle && GetKey(n)->on; }
  // Follows the current layer's chain from its first record through next; an unreadable record
  // ends the count early, and -1 says that the layer itself could not be read.
  int CurrentLayerEntities() {
    TLayerRecord layer;
    if (!ReadCurrentLayer(layer)) return -1;
    int count = 0;
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      ++count;
      at = r.next;
    }
    return count;
  }
  testing::TEngineHarness h;
};

TEST_F(PolygonCutModeTest, F1AndF2SwapTheOperationAndF4SetsTheFill) {
  h.Run(kPolygonCutMode);
  EXPECT_TRUE(On(1));
  EXPECT_FALSE(On(2));
  h.Keys({Key(2)});
  h.Run();
  EXPECT_FALSE(On(1));
  EXPECT_TRUE(On(2));
  h.Keys({Key(1), Key(1)});
  h.Run();
  EXPECT_FALSE(On(1)) << "F1 twice comes back to the same operation";
  EXPECT_TRUE(On(2));
  // After F4 the same two keys stand for the fill: with the fill at 0 F1 is lit, though F2 was lit
  // for the operation just before, and F2 then stores 1.
  DrawingSettings().SetShort(settings_at::kPolygonCutFill, 0);
  h.Keys({Key(4)});
  h.Run();
  EXPECT_TRUE(On(1));
  EXPECT_FALSE(On(2));
  h.Keys({Key(2)});
  h.Run();
  EXPECT_EQ(DrawingSettings().Short(settings_at::kPolygonCutFill), 1);
  h.Keys({Key(20)});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(PolygonCutModeTest, APolygonOfTwoPointsIsDroppedAndAPickedLineIsNoPolygon) {
  ASSERT_TRUE(AddConstructionLine(true, MakeVec(0, 0, 0), MakeVec(100, 0, 0), 0, NilAddress()));
  const int before = CurrentLayerEntities();
  h.Keys({Key(6)});
  // Two points give one edge, hence one temporary line.
  h.Point(200, 200);
  h.Point(300, 200);
  h.Run(kPolygonCutMode);
  EXPECT_EQ(CurrentLayerEntities(), before + 1) << "the temporary line of the first edge";
  h.Keys({Key(20)});
  h.Run();
  EXPECT_EQ(CurrentLayerEntities(), before) << "given up: the temporary line goes";
  h.ClearShown();
  // (50, 0) lies in the middle of the line stored at the start, so the pick meets an entity of the
  // wrong type.
  h.Point(50, 0);
  h.Run();
  EXPECT_EQ(h.InfoTexts().back(), "{2522}");
  h.Keys({Key(20)});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
