// The image slots kept with the drawing and drawn into the drawing window: the IMG attributes read
// and written, old POF slots converted, slots moved, the extents, and the golden device pictures of
// slots and streamed POF files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "annotation/testing/shipped_messages.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/render.h"
#include "database/records/attributes.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/matrices.h"
#include "platform/pictures/bmp_file.h"
#include "platform/dialogs/message_box.h"
#include "platform/devices/print_library.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_output.h"
#include "render/images/image_slots.h"
#include "render/images/pof_file.h"
#include "render/render_services.h"
#include "render/testing/image_view.h"

namespace kv {
namespace {

// One world unit is one pixel in these tests and world y 0 is the window's bottom edge, so a slot
// from y 12 to y 16 covers the top four rows. The text pictures end each row with a newline, so
// row r starts at character r * 25.
constexpr int kSlotWidth = 24, kSlotHeight = 16;

// A picture of palette colours: "0".."F" are the program's base colours.
platform::TBmpImage ColourBitmap(const std::vector<std::string>& rows) {
  // There must be at least one row, and all rows must have the same length, because the width
  // comes from the first row alone and the pixels are simply strung together.
  platform::TBmpImage bmp;
  bmp.width = static_cast<std::int32_t>(rows[0].size());
  bmp.height = static_cast<std::int32_t>(rows.size());
  bmp.bitsPerPixel = 8;
  // Index n in the file gets the colour of palette entry n, so a drawn pixel can be recognised in
  // the device picture by the digit it was written with.
  for (int i = 0; i < 16; ++i) {
    const TRgb c = GetPaletteRGB(i);
    bmp.palette.push_back({c.red, c.green, c.blue});
  }
  // Each character is parsed by itself as a hexadecimal digit, so 'B' becomes index 11. Any other
  // character makes std::stoi throw.
  for (const std::string& row : rows)
    for (char c : row) bmp.pixels.push_back(static_cast<std::uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
  return bmp;
}

// Each test has its own folder, display and message boxes but works on the slot table behind
// ImageSlots(), which outlives the fixture. The files written by Bitmap() live in the folder, so a
// slot's path is good only while the test runs.
class ImageSlotTest : public ::testing::Test {
 protected:
  explicit ImageSlotTest(bool displayList = false) : h(kSlotWidth, kSlotHeight, 2, displayList) {
    // The message table is captured once, when the hook is set, and every lookup reads that copy.
    // An unknown number gives an empty text.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    testing::SetUpImageView();
    Sys().drawingName = "";
  }
  // The table is freed and allocated anew so that no slot carries over into the next test. This
  // body runs before the members are destroyed, so the display and the folder still exist here.
  ~ImageSlotTest() override {
    FreeImageSlots();
    AllocImageSlots();
  }
  // A failed write is reported but the path is returned all the same, so the test goes on.
  std::string Bitmap(const std::string& name, const std::vector<std::string>& rows) {
    const std::string path = folder.Path(name);
    EXPECT_TRUE(platform::WriteBmpFile(path, ColourBitmap(rows)));
    return path;
  }
  // The list's ends are copied out, passed to AddAttribute and stored back, since adding may
  // change both. ASSERT_TRUE returns from this helper only: after a failure the stored ends stay
  // as they were and the calling test continues.
  static void AddDrawingAttribute(TAttributeRecord record) {
    TEntityAddress head = DrawingSettings().AttributeHead(), tail = DrawingSettings().AttributeTail();
    ASSERT_TRUE(AddAttribute(record, head, tail));
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
  }
  static void AddString(const std::string& name, const std::string& value) {
    TAttributeRecord r;
    InitAttribute(r, kAttrString);
    r.name = TShortString(std::string_view(name));
    r.str = TShortString(std::string_view(value));
    AddDrawingAttribute(r);
  }
  static void AddPoint(const std::string& name, TVec3 p) {
    TAttributeRecord r;
    InitAttribute(r, kAttrPoint);
    r.name = TShortString(std::string_view(name));
    r.Pnt = p;
    AddDrawingAttribute(r);
  }
  static void AddInteger(const std::string& name, std::int16_t v) {
    TAttributeRecord r;
    InitAttribute(r, kAttrInteger);
    r.name = TShortString(std::string_view(name));
    r.Int = v;
    AddDrawingAttribute(r);
  }
  // The result also serves to show absence: the conversion test expects false for each old POF
  // name.
  static bool Attribute(const std::string& name, TAttributeRecord& r) {
    return FindAttribute(DrawingSettings().AttributeHead(), name, r);
  }
  static std::string Picture() { return testing::DevicePicture(kSlotWidth, kSlotHeight); }
  // The fill's last coordinates are inclusive, hence the - 1. Colour 0 appears as '.' in the
  // device picture.
  static void Clear() { DeviceFillRect(0, 0, kSlotWidth - 1, kSlotHeight - 1, 0); }

  testing::TTempFolder folder;
  testing::TDisplayHarness h;
  testing::FakeMessageBoxes boxes;
};

// The attributes are put into the drawing first and then read into the table in one go, as for a
// drawing that already has images. Only the slot whose file can be read becomes used, and the
// numbers of the others have no influence on it.
TEST_F(ImageSlotTest, AttributesOfSlotTwoOnlyMakeSlotTwoUsed) {
  const std::string file = Bitmap("plan.bmp", {"12", "34"});
  AddString("IMG2", file);
  AddPoint("IMG2-LL", TVec3{1, 2, 0});
  AddPoint("IMG2-UR", TVec3{11, 12, 0});
  // The value 6 combines two flags, 2 for transparent and 4 for inverted; usePalette stays false.
  AddInteger("IMG2-FL", 6);
  // Slot 3 names a file that is gone: it stays unused, its attributes kept.
  AddString("IMG3", folder.Path("gone.bmp"));
  TImageSlotTable& slots = ImageSlots();
  ReadImageAttributes(slots);
  for (int n : {1, 3, 4}) EXPECT_FALSE(slots.Slot(n)->used) << n;
  const TImageSlot& slot = *slots.Slot(2);
  ASSERT_TRUE(slot.used);
  EXPECT_EQ(slot.fileName, file);
  EXPECT_TRUE(slot.transparent);
  EXPECT_TRUE(slot.inverted);
  EXPECT_FALSE(slot.usePalette);
  EXPECT_EQ(slot.upperRight, (TVec3{11, 12, 0}));
  ASSERT_TRUE(slot.picture);
  EXPECT_EQ(slot.picture->image.width, 2);
  TAttributeRecord r;
  EXPECT_TRUE(Attribute("IMG3", r));
  // A missing file is passed over silently while reading, without a message box.
  EXPECT_TRUE(boxes.boxes.empty());
  // The lowest free number is wanted, not the one after the last used slot: 1 is free although 2
  // is taken.
  EXPECT_EQ(FirstFreeImageSlot(slots), 1);
}

// The answer to the question is set before reading, because ReadImageAttributes asks while it
// runs. Afterwards the test checks the files, then the renamed attributes, then the slot itself.
TEST_F(ImageSlotTest, AnOldPofDrawingAnsweredYesGetsABitmapBesideItAndTheImgFamily) {
  // Encoded, this picture takes 772 + 2 = 774 bytes, and (774 - 772) / 2 = 1 is not below the
  // height 1, so it is read back as the 8-bit variant with its palette.
  TPofImage pof;
  pof.width = 2;
  pof.height = 1;
  pof.palette[1] = {255, 0, 0};
  pof.pixels = {1, 0};
  folder.Write("SCAN.POF", EncodePof(pof));
  // An unrelated bitmap of the converted one's name is not overwritten.
  folder.Write("SCAN.BMP", "someone else's picture");
  AddString("POF1", folder.Path("SCAN.POF"));
  AddPoint("POF1-BOD", TVec3{5, 6, 0});
  AddInteger("POF1-PRZ", 2);
  boxes.answer = platform::kIdYes;
  ReadImageAttributes(ImageSlots());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The low four bits of a message box style hold the kind of buttons; the mask drops the icon and
  // other flags.
  EXPECT_EQ(boxes.boxes[0].style & 0x0F, platform::kMbYesNo);
  EXPECT_EQ(folder.Read("SCAN.BMP"), "someone else's picture");
  const std::string converted = folder.Path("SCAN_1.BMP");
  ASSERT_TRUE(std::filesystem::exists(converted));
  TAttributeRecord r;
  for (const char* legacy : {"POF1", "POF1-BOD", "POF1-PRZ"}) EXPECT_FALSE(Attribute(legacy, r)) << legacy;
  ASSERT_TRUE(Attribute("IMG1", r));
  EXPECT_EQ(r.str.Str(), converted);
  ASSERT_TRUE(Attribute("IMG1-LL", r));
  EXPECT_EQ(r.Pnt, (TVec3{5, 6, 0}));
  ASSERT_TRUE(Attribute("IMG1-UR", r));
  // The old family set here has a lower-left point only, so the upper-right corner is written as
  // zeros.
  EXPECT_EQ(r.Pnt, (TVec3{0, 0, 0}));
  ASSERT_TRUE(Attribute("IMG1-FL", r));
  EXPECT_EQ(r.Int, 2);
  const TImageSlot& slot = *ImageSlots().Slot(1);
  EXPECT_TRUE(slot.used);
  EXPECT_FALSE(slot.streamed);
  EXPECT_TRUE(slot.transparent);
  ASSERT_TRUE(slot.picture);
  // Pixels are given in the order blue, green, red, so the palette's {255, 0, 0} appears here as
  // {0, 0, 255}.
  EXPECT_EQ(slot.picture->image.Pixel(0, 0), (std::array<std::uint8_t, 3>{0, 0, 255}));
}

TEST_F(ImageSlotTest, AMovedSlotCarriesItsReferencePointsAndWidensTheExtents) {
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  ASSERT_TRUE(DefineImageSlot(slots, 1, Bitmap("p.bmp", {"1"}), false, false, false, error)) << error;
  SetImageSlotCorners(slots, 1, TVec3{0, 0, 3}, TVec3{20, 10, 3});
  // Only the first referenceCount entries count as set, so the number is raised before the two
  // points are filled in.
  slots.Slot(1)->referenceCount = 2;
  slots.Slot(1)->references[0].image = TVec3{1, 2, 0};
  slots.Slot(1)->references[1].image = TVec3{5, 5, 1};
  slots.Slot(1)->references[1].world = TVec3{7, 8, 9};
  // The lower-left corner goes from (0, 0, 3) to (10, 0, 0). The image points follow by 10 in x, 1
  // to 11 and 5 to 15, but keep their own z although the corner's z drops by 3. World points do
  // not move.
  SetImageSlotCorners(slots, 1, TVec3{10, 0, 0}, TVec3{30, 10, 0});
  EXPECT_EQ(slots.Slot(1)->references[0].image, (TVec3{11, 2, 0}));
  EXPECT_EQ(slots.Slot(1)->references[1].image, (TVec3{15, 5, 1}));
  EXPECT_EQ(slots.Slot(1)->references[1].world, (TVec3{7, 8, 9}));
  EXPECT_EQ(slots.Slot(1)->lowerLeft.z, 0);
  TAttributeRecord r;
  // Setting the corners also updates the drawing's attribute, with no separate call to write it.
  ASSERT_TRUE(Attribute("IMG1-LL", r));
  EXPECT_EQ(r.Pnt, (TVec3{10, 0, 0}));

  // While first is true the box holds nothing yet, so the slot's corners replace min and max and
  // first is cleared.
  bool first = true;
  TVec3 min{}, max{};
  RasterImagePort().ExtendExtentsByImages(first, min, max);
  EXPECT_FALSE(first);
  EXPECT_EQ(max, (TVec3{30, 10, 0}));
  // With first false the slot is joined to the box given: from x -5 .. 12 and y 2 .. 4, the slot's
  // 10 .. 30 and 0 .. 10 make -5 .. 30 and 0 .. 10.
  first = false;
  min = TVec3{-5, 2, 0};
  max = TVec3{12, 4, 0};
  RasterImagePort().ExtendExtentsByImages(first, min, max);
  EXPECT_EQ(min, (TVec3{-5, 0, 0}));
  EXPECT_EQ(max, (TVec3{30, 10, 0}));
  // With the images switched off the slots add nothing, and first stays true so that the caller
  // still sees an empty box.
  SetImageDisplay(false);
  first = true;
  RasterImagePort().ExtendExtentsByImages(first, min, max);
  EXPECT_TRUE(first);

  int n = 0;
  // The corner itself belongs to the slot, while x = 9 lies one unit left of its edge at 10.
  EXPECT_TRUE(ImageSlotAt(slots, TVec3{30, 10, 0}, n));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(ImageSlotAt(slots, TVec3{9, 5, 0}, n));
  // Slots outside 1..4 are ignored.
  SetImageSlotCorners(slots, 5, TVec3{}, TVec3{});
  SetImageSlotFile(slots, 0, "x.bmp", false, false, false);
  // Slot 1 is still the only one taken, so the calls with 5 and 0 have used up no slot.
  EXPECT_EQ(FirstFreeImageSlot(slots), 2);
}

TEST_F(ImageSlotTest, ANameTooLongForTheDrawingIsKeptRelativeOrRefused) {
  // The folder is 99 characters long, so "/plan.bmp" makes a name of 108. That is too long to
  // store whole, while the 15 characters of "/short/plan.bmp" fit.
  const std::string deep = "/kavrel/" + std::string(60, 'a') + "/" + std::string(30, 'b');
  std::string stored, error;
  // Picture and drawing lie in the same folder, so the bare file name is enough. With the drawing
  // in another folder, as in the next call, no short form is left and the name is refused with a
  // message.
  EXPECT_TRUE(StorableImageName(deep + "/plan.bmp", deep + "/house.kv9", stored, error));
  EXPECT_EQ(stored, "plan.bmp");
  EXPECT_FALSE(StorableImageName(deep + "/plan.bmp", "/other/house.kv9", stored, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(StorableImageName("/short/plan.bmp", "", stored, error));
  EXPECT_EQ(stored, "/short/plan.bmp");
  // The refusal comes through DefineImageSlot too and leaves the slot unused.
  EXPECT_FALSE(DefineImageSlot(ImageSlots(), 1, deep + "/plan.bmp", false, false, false, error));
  EXPECT_FALSE(ImageSlots().Slot(1)->used);
}

// A 4 x 4 picture on a slot of 8 x 8 pixels whose lower-left corner lies 4 pixels left of the
// window and whose top lies 4 pixels above it: the window shows the picture's lower-right quarter,
// each picture pixel 2 x 2, not the whole picture squeezed.
TEST_F(ImageSlotTest, ASlotHalfOutsideShowsTheRightPart) {
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  ASSERT_TRUE(DefineImageSlot(slots, 1, Bitmap("q.bmp", {"1234", "5678", "9ABC", "DEF1"}), false, false, false,
                              error));
  // Of the slot's x -4 .. 4 and y 12 .. 20 the window shows 0 .. 4 and 12 .. 16. At 2 pixels for
  // each picture pixel these are columns 2 and 3 of the last two rows: B, C and F, 1.
  SetImageSlotCorners(slots, 1, TVec3{-4, 12, 0}, TVec3{4, 20, 0});
  Clear();
  DrawImageSlots(slots);
  const std::string picture = Picture();
  EXPECT_EQ(picture.substr(0, 4 * (kSlotWidth + 1)),
            "BBCC....................\n"
            "BBCC....................\n"
            "FF11....................\n"
            "FF11....................\n")
      << picture;
}

// The lower-left pixel of the picture is a 4, so 4 is the colour left out, and the last row shows
// 5 and then 3.
TEST_F(ImageSlotTest, ATransparentSlotLeavesTheScreenWhereItHasItsLowerLeftColour) {
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  ASSERT_TRUE(DefineImageSlot(slots, 1, Bitmap("t.bmp", {"22", "3" "3", "43"}), false, true, false, error));
  SetImageSlotCorners(slots, 1, TVec3{0, 0, 0}, TVec3{2, 3, 0});
  // The background is 5, a colour the picture lacks, so a pixel left alone differs from a painted
  // one.
  DeviceFillRect(0, 0, kSlotWidth - 1, kSlotHeight - 1, 5);
  DrawImageSlots(slots);
  const std::string picture = Picture();
  // A slot 3 units high at y 0 fills the last three rows, 13 to 15.
  EXPECT_EQ(picture.substr(13 * (kSlotWidth + 1), 3 * (kSlotWidth + 1)),
            "225555555555555555555555\n"
            "335555555555555555555555\n"
            "535555555555555555555555\n")
      << picture;
}

TEST_F(ImageSlotTest, ASlotWhoseFileWasDeletedIsNotDrawnAndOtherViewsShowACrossedRectangle) {
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  const std::string file = Bitmap("d.bmp", {"2"});
  ASSERT_TRUE(DefineImageSlot(slots, 1, file, false, false, false, error));
  SetImageSlotCorners(slots, 1, TVec3{0, 0, 0}, TVec3{4, 4, 0});
  Clear();
  DrawImageSlots(slots);
  // This proves that the slot was drawn at all; without it the empty picture below would show
  // nothing about the deleted file.
  EXPECT_NE(Picture().find('2'), std::string::npos);
  // Only the file goes, while the slot stays defined. The next draw must therefore notice the loss
  // itself.
  std::filesystem::remove(file);
  Clear();
  DrawImageSlots(slots);
  EXPECT_EQ(Picture().find_first_not_of(".\n"), std::string::npos) << Picture();
}

// With the display list on, a repaint records the drawing in the list's own space and a replay
// shows it; the pictures go onto the window beside the list and land by the window's pixels all
// the same: a 2 x 2 picture on (2, 2) .. (6, 6) covers 4 x 4 pixels there.
class ImageSlotListTest : public ImageSlotTest {
 protected:
  // The base class hands the flag to the display harness, so the list is on before the test body
  // starts.
  ImageSlotListTest() : ImageSlotTest(true) {}
};

TEST_F(ImageSlotListTest, APictureLandsOnItsPixelsWhenTheRepaintRecordsTheList) {
  ASSERT_TRUE(IsDisplayListActive());
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  ASSERT_TRUE(DefineImageSlot(slots, 1, Bitmap("l.bmp", {"12", "34"}), false, false, false, error));
  SetImageSlotCorners(slots, 1, TVec3{2, 2, 0}, TVec3{6, 6, 0});
  std::string empty(kSlotWidth, '.');
  empty += '\n';
  std::string want;
  // The slot's top at y = 6 lies 10 rows below the window's top at 16, so ten empty rows come
  // first, then four of the picture and two empty ones.
  for (int row = 0; row < 10; ++row) want += empty;
  want += "..1122..................\n"
          "..1122..................\n"
          "..3344..................\n"
          "..3344..................\n" +
          empty + empty;
  // The repaint has to come first, since it records the list that the replay then shows. Clearing
  // before each pass keeps the second from passing on the pixels of the first.
  for (const bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replayed" : "repainted");
    Clear();
    if (replay)
      RedrawDrawingWindow();
    else
      RepaintDrawing(1);
    EXPECT_EQ(Picture(), want) << Picture();
  }
}

// A 9 x 6 POF, indices by row and column, streamed at its lower-left corner (2, 1).
std::string StreamPicture(testing::TTempFolder& folder, std::int16_t zoom, bool transparent) {
  TPofImage pof;
  pof.width = 9;
  pof.height = 6;
  // The values run from 1 to 9 and never reach 0, so no pixel of the picture looks like the
  // cleared window. Row 5 starts with 1 + 5 = 6.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) pof.pixels.push_back(static_cast<std::uint8_t>(1 + (x + y) % 9));
  folder.Write("s.pof", EncodePof(pof));
  DeviceFillRect(0, 0, kSlotWidth - 1, kSlotHeight - 1, 0);
  // The flag starts as true so that the false expected below must come from the call. The file has
  // 772 + 54 bytes, and 54 / 9 = 6 is not below the height 6, hence 8-bit.
  bool mono = true;
  EXPECT_EQ(DrawImageFile(2, 1, 256, 0, mono, false, false, transparent, zoom, false, folder.Path("s.pof")), 0);
  EXPECT_FALSE(mono);
  return testing::DevicePicture(kSlotWidth, kSlotHeight);
}

TEST_F(ImageSlotTest, PofFilesStreamAtTheirZoom) {
  // Zoom 0 is 1: the picture as it is, its top row the file's first.
  EXPECT_EQ(StreamPicture(folder, 0, false),
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "..123456789.............\n"
            "..234567891.............\n"
            "..345678912.............\n"
            "..456789123.............\n"
            "..567891234.............\n"
            "..678912345.............\n"
            "........................\n");
  // Zoom 40 is 27: every pixel 27 x 27; the window, 15 rows above the picture's lower-left corner,
  // shows the first pixel of its last row.
  const std::string enlarged = StreamPicture(folder, 40, false);
  // The 6 is the first pixel of the last row. At 27 pixels it is wider than the 22 columns right
  // of x = 2 and higher than the 15 rows above y = 1, so no other pixel shows.
  EXPECT_EQ(enlarged.substr(0, kSlotWidth + 1), "..6666666666666666666666\n") << enlarged;
  EXPECT_EQ(enlarged.substr(14 * (kSlotWidth + 1)), "..6666666666666666666666\n........................\n")
      << enlarged;
  // Zoom -3: every third pixel of every third row.
  EXPECT_EQ(StreamPicture(folder, -3, false).substr(13 * (kSlotWidth + 1)),
            "..147...................\n"
            "..471...................\n"
            "........................\n");
  // Transparent: the first pixel's index (1) is left out.
  EXPECT_EQ(StreamPicture(folder, 1, true).substr(9 * (kSlotWidth + 1), kSlotWidth + 1),
            "...23456789.............\n");
  std::int32_t w = 0, hgt = 0;
  bool mono = true;
  // The file read here is the one left by the last StreamPicture call. The result is 0 on success
  // and -1 for a file that is not there.
  EXPECT_EQ(GetImageFileInfo(folder.Path("s.pof"), w, hgt, mono), 0);
  EXPECT_EQ(w, 9);
  EXPECT_EQ(hgt, 6);
  EXPECT_FALSE(mono);
  EXPECT_EQ(GetImageFileInfo(folder.Path("none.pof"), w, hgt, mono), -1);
}

TEST_F(ImageSlotTest, AParallelViewShowsACrossedRectangle) {
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  ASSERT_TRUE(DefineImageSlot(slots, 1, Bitmap("v.bmp", {"2"}), false, false, false, error));
  SetImageSlotCorners(slots, 1, TVec3{2, 2, 0}, TVec3{10, 10, 0});
  // The view is changed only after the slot is defined, past the last ASSERT. The checks below are
  // EXPECTs, which do not leave the test, so the view kind is set back at the end even when they
  // fail.
  ViewState().SetViewKind(1);
  Clear();
  DrawImageSlots(slots);
  const std::string picture = Picture();
  EXPECT_EQ(picture.find('2'), std::string::npos) << picture;
  // The picture has colour 2 only, so a 1 can come only from the lines drawn in its place.
  EXPECT_NE(picture.find('1'), std::string::npos) << picture;
  ViewState().SetViewKind(0);
}

// Printing: the plot's world is device units twice over; the crop window cuts a slot lying partly
// left of it at a whole picture pixel, its source starting at the cut width in picture pixels; a
// transparent slot prints opaque; a refused picture is counted.
TEST_F(ImageSlotTest, PrintedSlotsAreCutToTheCropWindowAndOpaque) {
  TImageSlotTable& slots = ImageSlots();
  std::string error;
  ASSERT_TRUE(DefineImageSlot(slots, 1, Bitmap("pr.bmp", {"1234", "5678"}), false, true, false, error));
  SetImageSlotCorners(slots, 1, TVec3{-4, 0, 0}, TVec3{4, 4, 0});
  TImagePrintJob job;
  SetIdentity(job.rotation);
  // The slot's x -4 .. 4 becomes -8 .. 8 on the device and its y 0 .. 4 becomes 0 .. 8.
  job.worldToDevice = MakeScale(2, 2, 1);
  job.paperMin = TVec3{0, 0, 0};
  job.paperMax = TVec3{100, 100, 0};
  TRgbImage part;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Each picture pixel is 2 units wide, so the 4 units left of the window are two columns. What
  // remains is "34" over "78", and its first pixel is a 3.
  ASSERT_TRUE(CropSlotBitmap(*slots.Slot(1), job, part, left, top, right, bottom));
  EXPECT_EQ(part.width, 2);
  EXPECT_EQ(part.height, 2);
  const TRgb three = GetPaletteRGB(3);
  EXPECT_EQ(part.Pixel(0, 0), (std::array<std::uint8_t, 3>{three.blue, three.green, three.red}));
  // Top is greater than bottom because y grows upwards in the plot.
  EXPECT_EQ((std::array{left, top, right, bottom}), (std::array{0, 8, 8, 0}));
  // Outside the window: nothing.
  job.paperMin = TVec3{50, 50, 0};
  EXPECT_FALSE(CropSlotBitmap(*slots.Slot(1), job, part, left, top, right, bottom));
  // The window now holds the slot entirely, so nothing is cut from the picture.
  job.paperMin = TVec3{-100, -100, 0};

  platform::THeadlessPrintLibrary library;
  platform::InstallPrintLibrary(&library);
  EXPECT_EQ(PrintImageSlots(slots, job), 0);
  // Any answer but 0 from the library would be a refusal; with 1 the single slot is counted once.
  library.stretchBmpOutAnswer = 1;
  EXPECT_EQ(PrintImageSlots(slots, job), 1);
  // The library is a local object, so it is taken out before the test can end. This stands ahead
  // of the next ASSERT, which could return early and leave a dangling pointer installed.
  platform::InstallPrintLibrary(nullptr);
  // The whole picture, its left edge below 0 starting at 0; the transparent colour printed too.
  const std::vector<std::string> calls = library.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "stretchBmpOut 0 8 8 0 4x2");
  ASSERT_TRUE(CropSlotBitmap(*slots.Slot(1), job, part, left, top, right, bottom));
  EXPECT_EQ(part.Pixel(0, 1), (std::array<std::uint8_t, 3>{GetPaletteRGB(5).blue, GetPaletteRGB(5).green,
                                                          GetPaletteRGB(5).red}));
}

}  // namespace
}  // namespace kv
