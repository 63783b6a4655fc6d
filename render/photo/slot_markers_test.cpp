// What the photo commands show over a picture without storing it: the marker box, with the pixels
// it covers kept and put back, and the reference points' markers; a repaint draws both again over
// the pictures it has just put on the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/slot_markers.h"
#include "render/testing/image_view.h"

namespace kv {
namespace {
namespace slot_markers_test {

constexpr int kWidth = 40, kHeight = 30;
constexpr std::int16_t kBoxColour = 0xC, kReferenceColourNumber = 0xE;

class SlotMarkers : public ::testing::Test {
 protected:
  SlotMarkers() : h(kWidth, kHeight, 2) {
    testing::SetUpImageView();
    saved = ImageTables().settings;
    ImageTables().settings.colours = {kBoxColour, 1, kReferenceColourNumber, 1};
    // A picture of one colour (2) over the lower-left 32 x 24 units.
    platform::TBmpImage bmp;
    bmp.width = 4;
    bmp.height = 3;
    bmp.bitsPerPixel = 8;
    for (int i = 0; i < 16; ++i) {
      const TRgb c = GetPaletteRGB(i);
      bmp.palette.push_back({c.red, c.green, c.blue});
    }
    bmp.pixels.assign(12, 2);
    const std::string file = folder.Path("photo.bmp");
    EXPECT_TRUE(platform::WriteBmpFile(file, bmp));
    std::string error;
    EXPECT_TRUE(DefineImageSlot(ImageSlots(), 1, file, false, false, false, error)) << error;
    SetImageSlotCorners(ImageSlots(), 1, TVec3{0, 0, 0}, TVec3{32, 24, 0});
  }
  ~SlotMarkers() override {
    ImageTables().settings = saved;
    FreeImageSlots();
    AllocImageSlots();
  }
  static std::string Picture() { return testing::DevicePicture(kWidth, kHeight); }
  // The device pixel of a drawing point (one unit a pixel, rows from the top).
  static char At(const std::string& picture, int x, int y) {
    return picture[static_cast<std::size_t>((kHeight - 1 - y) * (kWidth + 1) + x)];
  }

  testing::TTempFolder folder;
  testing::TDisplayHarness h;
  TImageSettings saved;
};

TEST_F(SlotMarkers, TheBoxKeepsThePixelsUnderItAndPutsThemBack) {
  TImageSlotTable& slots = ImageSlots();
  RepaintDrawing(1);
  const std::string plain = Picture();
  ASSERT_EQ(At(plain, 10, 10), '2') << plain;
  SetSlotMarkerBox(TVec3{10, 10, 0}, slots, 1);
  DrawSlotMarkerBox(slots, 1);
  EXPECT_TRUE(slots.Slot(1)->markerSaved);
  const std::string boxed = Picture();
  // The outer ring, two pixels thick, in the box colour; the pixels between the rings untouched.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{6, 6}, {14, 14}, {7, 10}, {10, 13}, {6, 14}})
    EXPECT_EQ(At(boxed, x, y), 'C') << x << "," << y << "\n" << boxed;
  EXPECT_EQ(At(boxed, 8, 10), '2') << boxed;
  EXPECT_EQ(At(boxed, 5, 10), '2') << boxed;
  // Moved: the first place shows the picture again.
  MoveSlotMarkerBox(TVec3{20, 12, 0}, slots, 1);
  const std::string moved = Picture();
  EXPECT_EQ(At(moved, 6, 6), '2') << moved;
  EXPECT_EQ(At(moved, 16, 8), 'C') << moved;
  HideSlotMarkerBox(slots, 1);
  EXPECT_EQ(Picture(), plain);
  EXPECT_FALSE(slots.Slot(1)->markerShown);
}

// The box's rectangle must lie strictly inside the drawing area: 4 pixels from the border it is
// neither kept nor drawn, 5 pixels away it is.
TEST_F(SlotMarkers, ABoxWithinFourPixelsOfTheBorderIsNeitherKeptNorDrawn) {
  TImageSlotTable& slots = ImageSlots();
  RepaintDrawing(1);
  const std::string plain = Picture();
  for (const TVec3& p : {TVec3{4, 12, 0}, TVec3{12, 4, 0}, TVec3{kWidth - 5, 12, 0}, TVec3{12, kHeight - 5, 0}}) {
    SetSlotMarkerBox(p, slots, 1);
    DrawSlotMarkerBox(slots, 1);
    EXPECT_FALSE(slots.Slot(1)->markerSaved) << p.x << "," << p.y;
    EXPECT_EQ(Picture(), plain) << p.x << "," << p.y;
    HideSlotMarkerBox(slots, 1);
  }
  SetSlotMarkerBox(TVec3{5, 5, 0}, slots, 1);
  DrawSlotMarkerBox(slots, 1);
  EXPECT_TRUE(slots.Slot(1)->markerSaved);
  EXPECT_EQ(At(Picture(), 1, 1), 'C');
  HideSlotMarkerBox(slots, 1);
  EXPECT_EQ(Picture(), plain);
}

// A repaint puts the picture back and the reference points' markers and the shown box over it;
// the box then keeps the new picture's pixels, so hiding it leaves the repainted screen.
TEST_F(SlotMarkers, ARepaintDrawsThePointMarkersAndTheBoxOverThePicture) {
  TImageSlotTable& slots = ImageSlots();
  TImageSlot& slot = *slots.Slot(1);
  slot.referenceCount = 2;
  slot.references[0].image = TVec3{8, 8, 0};
  slot.references[1].image = TVec3{24, 16, 0};
  RepaintDrawing(1);
  const std::string plain = Picture();
  EXPECT_NE(At(plain, 8, 8), '2') << plain;
  EXPECT_NE(At(plain, 24, 16), '2') << plain;
  EXPECT_NE(plain.find('E'), std::string::npos) << plain;
  EXPECT_EQ(plain.find('C'), std::string::npos) << plain;

  SetSlotMarkerBox(TVec3{16, 12, 0}, slots, 1);
  DrawSlotMarkerBox(slots, 1);
  DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
  RepaintDrawing(1);
  const std::string repainted = Picture();
  EXPECT_EQ(At(repainted, 12, 8), 'C') << repainted;
  EXPECT_NE(repainted.find('E'), std::string::npos) << repainted;
  HideSlotMarkerBox(slots, 1);
  EXPECT_EQ(Picture(), plain);

  // With the pictures off nothing of the slot is drawn.
  SetImageDisplay(false);
  SetSlotMarkerBox(TVec3{16, 12, 0}, slots, 1);
  DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
  RepaintDrawing(1);
  EXPECT_EQ(Picture().find_first_not_of(".\n"), std::string::npos) << Picture();
  SetImageDisplay(true);
}

}  // namespace slot_markers_test
}  // namespace
}  // namespace kv
