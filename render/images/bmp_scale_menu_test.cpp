// The image scaling object: the frame's grip rule, the reference mapping and the typed size as
// functions, and the object run from the raster image menu on the display harness (a grip drag
// that stops at the minimum width, the top edge, the reference rectangles with a step back).
#include "render/images/bmp_scale_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/redraw.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/tolerance.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_menu.h"
#include "render/images/image_slots.h"
#include "render/render_services.h"
#include "render/testing/image_view.h"

namespace kv {
namespace {
namespace bmp_scale_test {

constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }
constexpr std::int16_t S(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

TEST(BmpScale, GripsKeepTheProportionsAtCornersAndStretchAtEdges) {
  // The frame (10, 10)-(30, 20), aspect 0.5, minimum 16.
  const struct {
    int grip;
    TVec3 p, low, high;
  } cases[] = {
      {2, {0, 0, 0}, {10, 10, 0}, {26, 18, 0}},    // upper right dragged far left: 16 wide
      {2, {50, 0, 0}, {10, 10, 0}, {50, 30, 0}},   // wider, the top follows
      {1, {0, 0, 0}, {0, 10, 0}, {30, 25, 0}},     // upper left
      {3, {2, 0, 0}, {2, 6, 0}, {30, 20, 0}},      // lower left: the bottom follows
      {4, {40, 0, 0}, {10, 5, 0}, {40, 20, 0}},    // lower right
      {5, {25, 0, 0}, {14, 10, 0}, {30, 20, 0}},   // left edge, stopped 16 before the right
      {6, {0, 40, 0}, {10, 10, 0}, {30, 40, 0}},   // top edge: only the height
      {7, {35, 99, 0}, {10, 10, 0}, {35, 20, 0}},  // right edge: only the width
      {8, {0, 12, 0}, {10, 4, 0}, {30, 20, 0}},    // bottom edge, stopped 16 below the top
      {0, {0, 0, 0}, {10, 10, 0}, {30, 20, 0}},    // no grip: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grip);
    TVec3 low{10, 10, 0}, high{30, 20, 0};
    DragFrameCorners(c.grip, c.p, 0.5f, 16, low, high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

TEST(BmpScale, AReferenceRectangleMapsTheSlotByScaleAndTurn) {
  // The same proportions: a plain scale by 2 and a shift.
  TVec3 low{0, 0, 0}, high{10, 10, 0};
  ASSERT_TRUE(MapReferenceRectangle({2, 2, 0}, {4, 4, 0}, {100, 100, 0}, {104, 104, 0}, low, high));
  EXPECT_EQ(low, (TVec3{96, 96, 0}));
  EXPECT_EQ(high, (TVec3{116, 116, 0}));
  // Other proportions turn the mapping; the corners are taken in any order.
  low = TVec3{0, 0, 0};
  high = TVec3{10, 10, 0};
  ASSERT_TRUE(MapReferenceRectangle({4, 2, 0}, {0, 0, 0}, {0, 0, 0}, {2, 4, 0}, low, high));
  // t = 0.8, u = -0.6: (0, 0) -> (0, 0), (10, 10) -> (2, 14).
  EXPECT_NEAR(low.x, 0, 1e-5);
  EXPECT_NEAR(low.y, 0, 1e-5);
  EXPECT_NEAR(high.x, 2, 1e-5);
  EXPECT_NEAR(high.y, 14, 1e-5);
  // A degenerate reference changes nothing.
  low = TVec3{1, 2, 0};
  high = TVec3{3, 4, 0};
  EXPECT_FALSE(MapReferenceRectangle({5, 5, 0}, {5, 5, 0}, {0, 0, 0}, {9, 9, 0}, low, high));
  EXPECT_EQ(low, (TVec3{1, 2, 0}));
  EXPECT_EQ(high, (TVec3{3, 4, 0}));
}

TEST(BmpScale, TheTypedSizeNeedsAScaleCorrectionAndAPickedScale) {
  TVec3 upper{7, 7, 0};
  ASSERT_TRUE(TypedUpperRight({10, 20, 0}, 100, 50, 0.5f, 2, 4, 1, upper));
  EXPECT_EQ(upper, (TVec3{110, 70, 0}));
  for (const auto& [correction, picked] : {std::pair{0.0f, 4.0f}, std::pair{0.5f, 0.0f}}) {
    upper = TVec3{7, 7, 0};
    EXPECT_FALSE(TypedUpperRight({10, 20, 0}, 100, 50, correction, 2, picked, 1, upper));
    EXPECT_EQ(upper, (TVec3{7, 7, 0}));
  }
}

class BmpScaleMenu : public ::testing::Test {
 protected:
  BmpScaleMenu() : h(64, 48, 2) {
    testing::SetUpImageView();
    RegisterImageMenuMode();
    RegisterCommandObjectModes();
    GeometryState().WorldPixelSize = 1;
    platform::TBmpImage bmp;
    bmp.width = 20;
    bmp.height = 10;
    bmp.bitsPerPixel = 8;
    bmp.palette = {{0, 0, 0}, {255, 0, 0}};
    bmp.pixels.assign(200, 1);
    const std::string file = folder.Path("plan.bmp");
    EXPECT_TRUE(platform::WriteBmpFile(file, bmp));
    std::string error;
    EXPECT_TRUE(DefineImageSlot(ImageSlots(), 1, file, false, false, false, error)) << error;
    SetImageSlotCorners(ImageSlots(), 1, {10, 10, 0}, {30, 20, 0});
  }
  ~BmpScaleMenu() override {
    FreeImageSlots();
    AllocImageSlots();
  }
  const TImageSlot& Slot() { return *ImageSlots().Slot(1); }

  testing::TTempFolder folder{"kv_bmp_scale"};
  testing::TDisplayHarness h;
  testing::FakeMessageBoxes boxes;
};

TEST_F(BmpScaleMenu, GripDragsKeepTheMinimumWidthAndTheTopEdgeChangesOnlyTheHeight) {
  // Shift+F2 runs the object; F1 and a point in the picture show its frame; the upper-right grip
  // is dragged far to the left, then the top edge's middle up.
  h.Keys({S(2), F(1)});
  h.Point(15, 15);
  h.Point(30, 20);
  h.Point(0, 5);
  h.Point(18, 18);
  h.Point(18, 40);
  h.Keys({kBackKey, kBackKey, kBackKey, kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(Slot().lowerLeft, (TVec3{10, 10, 0}));
  EXPECT_EQ(Slot().upperRight, (TVec3{26, 40, 0}));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  // No frame is left on the screen: a repaint shows the same.
  const std::string left = testing::DevicePicture(64, 48);
  RepaintDrawing(1);
  EXPECT_EQ(testing::DevicePicture(64, 48), left);
}

TEST_F(BmpScaleMenu, ShiftF10AtTheSecondDrawingCornerGoesBackToTheFirst) {
  // F3: the reference (12, 12)-(14, 14) in the picture onto a drawing rectangle; the first drawing
  // corner (50, 5) is taken back and (40, 30) given instead.
  h.Keys({S(2), F(3)});
  h.Point(15, 15);
  h.Point(12, 12);
  h.Point(14, 14);
  h.Point(50, 5);
  h.Key(kBackKey);
  h.Point(40, 30);
  h.Point(44, 34);
  h.Keys({kBackKey, kBackKey});
  h.Run(kImageMenuMode);
  // Scale 2 about (12, 12) -> (40, 30): (10, 10) -> (36, 26), (30, 20) -> (76, 46).
  EXPECT_EQ(Slot().lowerLeft, (TVec3{36, 26, 0}));
  EXPECT_EQ(Slot().upperRight, (TVec3{76, 46, 0}));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

}  // namespace bmp_scale_test
}  // namespace
}  // namespace kv
