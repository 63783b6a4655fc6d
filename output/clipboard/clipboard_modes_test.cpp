// Mode 3010 copying a selection through the display pipeline onto a headless clipboard, the text
// conversion to the vector font, and mode 3021 pasting the clipboard's picture into a free slot.
#include "output/clipboard/clipboard_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "commands2d/testing/selection_stand_in.h"
#include "engine/selection/selection_modes.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/angle_format.h"
#include "geometry/constants.h"
#include "platform/desktop/clipboard.h"
#include "platform/files/files.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"

namespace kv {
namespace {
namespace clipboard_modes_test {

constexpr std::int16_t kWhite = 7, kRed = 12;

class ClipboardModes : public ::testing::Test {
 protected:
  ClipboardModes() {
    RegisterClipboardModes();
    testing::RegisterSelectionStandIn(selection_);
    before_ = platform::InstallClipboard(&clipboard_);
    SetPaletteRed(kWhite, 255);
    SetPaletteGreen(kWhite, 255);
    SetPaletteBlue(kWhite, 255);
    SetPaletteRed(kRed, 255);
    SetPaletteGreen(kRed, 0);
    SetPaletteBlue(kRed, 0);
    AllocImageSlots();
    StoreZoomScaleSet(0);
    SetConfiguredPath(kPastedPicturePath, folder_.Dir());
    SetConfiguredPath(6, folder_.Dir());
    // The scales of a new drawing, at one drawing unit a pixel: clicks come back exactly.
    DefaultZoomTable(ZoomTable());
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~ClipboardModes() override {
    FreeImageSlots();
    platform::InstallClipboard(before_);
    testing::SelectionStandIn() = nullptr;
  }

  TEntityAddress AddLine(float x1, float y1, float x2, float y2, std::int16_t colour) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {x1, y1, 0};
    r.pt2 = {x2, y2, 0};
    TEntityStyle style = CurrentEntityStyle();
    style.color = colour;
    EXPECT_TRUE(AddEntity(r, style, h.layers[0]));
    return r.addr;
  }

  TEntityRecord AddWindowsText(TEntityType type, std::int32_t weight, std::uint8_t italic) {
    TEntityRecord r;
    r.type = type;
    r.txt = "AB";
    r.txtsiz = 10;
    if (type == TEntityType::chars) r.WinFontNum = 1;
    else r.WinFont = 1;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    TLogFont font;
    font.weight = weight;
    font.italic = italic;
    std::strcpy(font.faceName, "Arial");
    WriteTextStyleAttributes(r, true, "STYL", "TArial", font);
    TEntityRecord read;
    EXPECT_TRUE(ReadEntity(read, r.addr));
    return read;
  }

  testing::TDisplayHarness h;
  testing::TSelectionStandIn selection_;
  platform::THeadlessClipboard clipboard_;
  platform::TClipboard* before_ = nullptr;
  testing::TTempFolder folder_;
};

TEST_F(ClipboardModes, ACopyDrawsTheSelectionTwiceAndLeavesAPictureOfItsLines) {
  selection_.picks = {AddLine(0, 0, 100, 0, kWhite), AddLine(0, 20, 100, 60, kRed)};
  h.Point(50, 50);  // the selection
  h.Point(50, 50);  // and a second copy of it
  h.Key(kBackKey);
  h.Run(kClipboardCopyMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(selection_.prompts, (std::vector<std::int16_t>{359, 359, 359}));
  EXPECT_EQ(clipboard_.writes, 2);
  const platform::TClipboardPicture& p = clipboard_.picture;
  EXPECT_EQ(p.width, 102);  // 0 to 100 at one pixel a unit, and one more
  EXPECT_NE(p.svg.find("stroke=\"#000000\""), std::string::npos) << p.svg;
  EXPECT_NE(p.svg.find("stroke=\"#ff0000\""), std::string::npos);
  EXPECT_EQ(p.svg.find("#ffffff"), std::string::npos);
  EXPECT_FALSE(p.wmf.empty());
  EXPECT_EQ(Sys().outputRedirect, 0);
}

TEST_F(ClipboardModes, AnEmptySelectionLeavesTheClipboard) {
  AddLine(0, 0, 100, 0, kWhite);
  h.Point(50, 50);
  h.Key(kBackKey);
  h.Run(kClipboardCopyMode);
  EXPECT_EQ(clipboard_.writes, 0);
  EXPECT_EQ(Sys().outputRedirect, 0);
}

TEST_F(ClipboardModes, WindowsFontTextsBecomeRomanWithAFifteenDegreeSlantInEveryAngleUnit) {
  for (const std::int16_t unit : {kAngleDecimalDegrees, kAngleRadians, kAngleGon}) {
    SCOPED_TRACE(unit);
    SetDrawingAngleUnit(unit);
    const TEntityRecord stored = AddWindowsText(TEntityType::chars, 700, 1);
    TEntityRecord copy = stored;
    ASSERT_TRUE(ConvertTextToVectorFont(copy));
    EXPECT_EQ(copy.font.View(), "Roman");
    EXPECT_EQ(copy.WinFontNum, 0);
    EXPECT_NEAR(copy.slant, 15 * Pi / 180, 1e-6);
    EXPECT_EQ(copy.width, 3);
    TEntityRecord again;
    ASSERT_TRUE(ReadEntity(again, stored.addr));
    EXPECT_EQ(again.WinFontNum, 1);
    EXPECT_EQ(again.slant, stored.slant);
  }
  TEntityRecord dimension = AddWindowsText(TEntityType::disTxt, 400, 0);
  dimension.dmslnt = 0.5f;
  ASSERT_TRUE(ConvertTextToVectorFont(dimension));
  EXPECT_EQ(dimension.dmfont.View(), "Roman");
  EXPECT_EQ(dimension.dmslnt, 0);
  EXPECT_EQ(dimension.dmtxtwt, 1);
  TEntityRecord line;
  line.type = TEntityType::line;
  EXPECT_FALSE(ConvertTextToVectorFont(line));
  TEntityRecord vectorText;
  vectorText.type = TEntityType::chars;
  EXPECT_FALSE(ConvertTextToVectorFont(vectorText));
}

// ---- 3021 ----

platform::TBmpImage Picture(int width, int height) {
  platform::TBmpImage image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = 24;
  image.pixels.assign(static_cast<std::size_t>(width * height * 3), 0);
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) image.pixels[i] = 200;
  return image;
}

// The view fitted to the picture: the zoom table's step shows at least the picture's size.
void ExpectViewShows(const TVec3& size) {
  const TZoomTable& table = ZoomTable();
  EXPECT_GT(table.Step(), 0);
  EXPECT_EQ(table.CurrentFactor(), table.Factor(table.Step()));
  UpdateViewWindow();
  const TViewWindow& view = ViewWindow();
  EXPECT_GE(view.xmax - view.xmin, size.x);
  EXPECT_GE(view.ymax - view.ymin, size.y);
}

TEST_F(ClipboardModes, APastePlacesThePictureInTheFirstFreeSlotAndKeepsAnEarlierFile) {
  // The drawing shows the picture scales (its display mode, the zoom-scale set word, is not 0).
  StoreZoomScaleSet(1);
  TImageSlotTable& slots = ImageSlots();
  SetImageSlotFile(slots, 1, "taken.bmp", false, false, false);
  clipboard_.image = Picture(40, 30);
  h.Point(300, 200);
  h.Run(kClipboardPasteMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::string first = folder_.Path("CLPBRD02.BMP");
  ASSERT_TRUE(platform::FileExists(first));
  EXPECT_TRUE(h.InfoTexts().empty()) << ::testing::PrintToString(h.InfoTexts());
  EXPECT_EQ(ZoomScaleSet(), 1);
  platform::TBmpImage written;
  ASSERT_TRUE(platform::DecodeBmp(folder_.Read("CLPBRD02.BMP"), written, true));
  EXPECT_EQ(written.bitsPerPixel, 24);
  EXPECT_EQ(written.width, 40);
  const TImageSlot& slot = *slots.Slot(2);
  EXPECT_TRUE(slot.used);
  EXPECT_EQ(slot.fileName, first);
  // The click comes back to the pixel of the fitted view.
  const double pixel = 1 / ZoomTable().CurrentFactor();
  EXPECT_NEAR(slot.lowerLeft.x, 300, pixel);
  EXPECT_NEAR(slot.lowerLeft.y, 200, pixel / PixelAspect());
  // A picture pixel a screen pixel of the view the paste started in.
  EXPECT_NEAR(slots.imageScale, 1, 1e-6);
  const TVec3 size{40, static_cast<float>(30 / PixelAspect()), 0};
  EXPECT_NEAR(slot.upperRight.x - slot.lowerLeft.x, size.x, 1e-3);
  EXPECT_NEAR(slot.upperRight.y - slot.lowerLeft.y, size.y, 1e-3);
  ExpectViewShows(size);
  EXPECT_TRUE(ImageDisplayOn());
  // The picture shows at once, before any repaint.
  std::vector<std::uint8_t> row(5);
  const auto x = static_cast<std::int16_t>(slot.screenX + 2), y = static_cast<std::int16_t>(slot.screenY + 2);
  ASSERT_TRUE(DeviceGetBits(x, y, static_cast<std::int16_t>(x + 4), y, row));
  EXPECT_EQ(std::count(row.begin(), row.end(), 0), 0) << ::testing::PrintToString(row);

  // The slot freed again, a second paste keeps the file the drawing may still show.
  const std::string before = folder_.Read("CLPBRD02.BMP");
  ClearImageSlots(slots);
  SetImageSlotFile(slots, 1, "taken.bmp", false, false, false);
  clipboard_.image = Picture(8, 8);
  h.Point(0, 0);
  h.Run(kClipboardPasteMode);
  EXPECT_EQ(folder_.Read("CLPBRD02.BMP"), before);
  EXPECT_TRUE(platform::FileExists(folder_.Path("CLPBRD02_1.BMP")));
  EXPECT_EQ(slots.Slot(2)->fileName, folder_.Path("CLPBRD02_1.BMP"));
}

// With the drawing's own scales in force (display mode 0) the paste switches to the picture scales
// and says so; the image scale stands as it was and gives the picture's size.
TEST_F(ClipboardModes, APasteOnTheDrawingsScalesSwitchesToThePictureScales) {
  ASSERT_EQ(ZoomScaleSet(), 0);
  TImageSlotTable& slots = ImageSlots();
  SetImageScale(slots, 0.5f);
  clipboard_.image = Picture(40, 30);
  h.Point(10, 10);
  h.Run(kClipboardPasteMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ZoomScaleSet(), 1);
  // (after the scale list's file error: the test's folder has none)
  const std::vector<std::string> infos = h.InfoTexts();
  EXPECT_EQ(std::count(infos.begin(), infos.end(), "{2328}"), 1) << ::testing::PrintToString(infos);
  EXPECT_NEAR(slots.imageScale, 0.5, 1e-6);
  const TImageSlot& slot = *slots.Slot(1);
  ASSERT_TRUE(slot.used);
  const TVec3 size{20, static_cast<float>(15 / PixelAspect()), 0};
  EXPECT_NEAR(slot.upperRight.x - slot.lowerLeft.x, size.x, 1e-3);
  EXPECT_NEAR(slot.upperRight.y - slot.lowerLeft.y, size.y, 1e-3);
  ExpectViewShows(size);
}

TEST_F(ClipboardModes, APasteWithoutAFreeSlotOrAPictureSaysSoAndChangesNothing) {
  clipboard_.image = {};
  h.Run(kClipboardPasteMode);
  EXPECT_EQ(h.InfoTexts().back(), "{6785}");
  EXPECT_FALSE(ImageSlots().Slot(1)->used);

  TImageSlotTable& slots = ImageSlots();
  for (int n = 1; n <= kImageSlots; ++n) SetImageSlotFile(slots, n, "taken.bmp", false, false, false);
  clipboard_.image = Picture(4, 4);
  h.Run(kClipboardPasteMode);
  EXPECT_EQ(h.InfoTexts().back(), "{6783}");
  EXPECT_FALSE(platform::FileExists(folder_.Path("CLPBRD01.BMP")));
}

TEST(PastedPictureFileName, TakesTheNextFreeNameBesideAnExistingFile) {
  testing::TTempFolder folder;
  EXPECT_EQ(PastedPictureFileName(folder.Dir(), 3), folder.Path("CLPBRD03.BMP"));
  folder.Write("CLPBRD03.BMP", "x");
  folder.Write("CLPBRD03_1.BMP", "x");
  EXPECT_EQ(PastedPictureFileName(folder.Dir() + "\\", 3), folder.Path("CLPBRD03_2.BMP"));
}

}  // namespace clipboard_modes_test
}  // namespace
}  // namespace kv

namespace kv {
namespace {
namespace clipboard_modes_test {

// Through the program's own selection: F8 takes everything, the criteria are confirmed as they
// stand, and Shift+F10 leaves.
TEST(ClipboardCopyMode, TheProgramsSelectionTakesEverythingWithF8) {
  testing::TDisplayHarness h;
  RegisterSelectionModes();
  RegisterClipboardModes();
  platform::THeadlessClipboard clipboard;
  platform::TClipboard* before = platform::InstallClipboard(&clipboard);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = {0, 0, 0};
  r.pt2 = {100, 0, 0};
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  h.Key(FunctionKeyCode(8));
  h.Run(kClipboardCopyMode);
  EXPECT_EQ(clipboard.writes, 0);
  h.Key(testing::kEnterKey);
  h.Run();
  EXPECT_EQ(clipboard.writes, 1);
  EXPECT_EQ(clipboard.picture.width, 102);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  platform::InstallClipboard(before);
}

}  // namespace clipboard_modes_test
}  // namespace
}  // namespace kv

namespace kv {
namespace {
namespace clipboard_modes_test {

// The picture takes the drawing window's pixels whether the display list is on or not, whichever
// screen area is active: the list's recording space (many times the screen's size) once made a
// picture tens of times too large, cut at the 16-bit edge.
TEST(ClipboardCopy, ThePictureHasTheDrawingWindowsPixelsAlsoWithTheDisplayListOn) {
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list);
    testing::TDisplayHarness h(640, 480, 2, list);
    platform::THeadlessClipboard clipboard;
    platform::TClipboard* before = platform::InstallClipboard(&clipboard);
    DefaultZoomTable(ZoomTable());
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {0, 0, 0};
    r.pt2 = {100, 50, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    RedrawDrawingWindow();
    EXPECT_EQ(IsDisplayListActive(), list);
    // Another area active, as the program may leave it: the view's mapping is the list's then.
    SelectScreenArea(kAreaDevice);
    TEntityFilter filter;
    InitEntityFilterAllLayers(filter);
    ASSERT_TRUE(CopySelectionToClipboard(filter));
    EXPECT_EQ(clipboard.picture.width, 102);
    EXPECT_NEAR(clipboard.picture.height, 50 * PixelAspect() + 2, 1);
    platform::InstallClipboard(before);
  }
}

}  // namespace clipboard_modes_test
}  // namespace
}  // namespace kv
