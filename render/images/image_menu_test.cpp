// Mode 1082 on the display harness, its file dialog a stand-in that answers the test's file:
// pictures loaded at the zoom and the pixel aspect in force, removed with their attributes, placed
// inverted only when monochrome, POF pictures sized by their header, moved by their grip; the
// stored-scale labels, the refused picture scale and the collage that ends the menu with it; with
// the display list on, removed and hidden pictures leave the window.
#include "render/images/image_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/zoom_table.h"
#include "database/records/attributes.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/core/command_objects.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"
#include "render/images/collage_mode.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/images/pof_file.h"
#include "render/ports/links.h"
#include "render/render_services.h"
#include "render/testing/image_view.h"

namespace kv {
namespace {
namespace image_menu_test {

constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }
constexpr std::int16_t S(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

platform::TBmpImage Bitmap(int width, int height, bool monochrome) {
  platform::TBmpImage bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitsPerPixel = monochrome ? 1 : 8;
  bmp.palette = monochrome ? std::vector<std::array<std::uint8_t, 3>>{{0, 0, 0}, {255, 255, 255}}
                           : std::vector<std::array<std::uint8_t, 3>>{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  for (int i = 0; i < width * height; ++i) bmp.pixels.push_back(static_cast<std::uint8_t>(i % 2));
  return bmp;
}

class ImageMenu : public ::testing::Test {
 protected:
  explicit ImageMenu(bool displayList = false) : h(64, 48, 2, displayList) {
    testing::SetUpImageView();
    RegisterImageMenuMode();
    RegisterCollageMode();
    RegisterCommandObjectModes();
    Sys().drawingName = "";
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            dialogs.push_back(std::to_string(b.pathSlot) + " " + std::to_string(b.filterMessage) +
                                              " " + std::to_string(b.titleMessage));
                            b.status = chosen.empty() ? 2 : 0;
                            b.key = chosen.empty() ? kBackKey : 0;
                            *b.fullName = TShortString(chosen);
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
  }
  ~ImageMenu() override {
    FreeImageSlots();
    AllocImageSlots();
  }
  std::string WriteBitmap(const std::string& name, int width, int height, bool monochrome) {
    const std::string path = folder.Path(name);
    EXPECT_TRUE(platform::WriteBmpFile(path, Bitmap(width, height, monochrome)));
    return path;
  }
  // Slot n's picture chosen with its key and placed at (x, y).
  void Place(int n, const std::string& file, float x, float y, std::initializer_list<std::int16_t> keys = {}) {
    chosen = file;
    h.Key(F(n + 1));
    for (std::int16_t k : keys) h.Key(k);
    h.Point(x, y);
    h.Key(kBackKey);
    h.Run(kImageMenuMode);
  }
  static bool HasAttribute(const std::string& name) {
    TAttributeRecord r;
    return FindAttribute(DrawingSettings().AttributeHead(), name, r);
  }

  testing::TTempFolder folder{"kv_image_menu"};
  testing::TDisplayHarness h;
  testing::FakeMessageBoxes boxes;
  std::string chosen;
  std::vector<std::string> dialogs;
};

TEST_F(ImageMenu, APictureCoversItsPixelsAtTheZoomAndItsHeightFollowsTheAspect) {
  const std::string file = WriteBitmap("plan.bmp", 20, 10, false);
  const struct {
    float zoom, aspect, width, height;
  } cases[] = {{1, 1, 20, 10}, {2, 1, 10, 5}, {0.5f, 2, 40, 10}, {4, 0, 5, 2.5f}, {1, -1, 20, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.aspect));
    ClearImageSlots(ImageSlots());
    ZoomTable().SetCurrentFactor(c.zoom);
    ZoomTable().SetOrigin(0, 0);
    Dev().aspect = c.aspect;
    Place(1, file, 0, 0);
    const TImageSlot& slot = *ImageSlots().Slot(1);
    ASSERT_TRUE(slot.used);
    EXPECT_FLOAT_EQ(slot.upperRight.x - slot.lowerLeft.x, c.width);
    EXPECT_FLOAT_EQ(slot.upperRight.y - slot.lowerLeft.y, c.height);
    EXPECT_FLOAT_EQ(ImageTables().scaleSetDivisor, 1 / c.zoom);
  }
  Dev().aspect = 1;
  ZoomTable().SetCurrentFactor(1);
  EXPECT_EQ(dialogs.front(), "21 6777 6778");
  EXPECT_TRUE(HasAttribute("IMG1"));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

class RecordingImageOfficeLink final : public testing::TPortFake<TImageOfficeLinkPort> {
 public:
  bool OfficeLinkActive() override { return active; }
  void QueueFileNotice(std::string_view fileName) override { queued.emplace_back(fileName); }
  bool active = true;
  std::vector<std::string> queued;
};

TEST_F(ImageMenu, APlacedPictureIsQueuedForTheOfficeLinkWhileItIsOn) {
  RecordingImageOfficeLink link;
  const std::string file = WriteBitmap("plan.bmp", 8, 8, false);
  Place(1, file, 5, 5);
  link.active = false;
  Place(2, file, 20, 20);
  EXPECT_EQ(link.queued, std::vector<std::string>{file});
}

TEST_F(ImageMenu, AUsedSlotsKeyRemovesItAndItsAttributesWithoutAsking) {
  const std::string file = WriteBitmap("plan.bmp", 8, 8, false);
  Place(2, file, 5, 5);
  ASSERT_TRUE(ImageSlots().Slot(2)->used);
  for (const char* name : {"IMG2", "IMG2-LL", "IMG2-UR", "IMG2-FL"}) EXPECT_TRUE(HasAttribute(name)) << name;
  h.Keys({F(3), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_FALSE(ImageSlots().Slot(2)->used);
  for (const char* name : {"IMG2", "IMG2-LL", "IMG2-UR", "IMG2-FL"}) EXPECT_FALSE(HasAttribute(name)) << name;
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ImageMenu, OnlyAMonochromePictureIsPlacedInverted) {
  const struct {
    bool monochrome;
    bool inverted;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monochrome);
    ClearImageSlots(ImageSlots());
    Place(1, WriteBitmap(c.monochrome ? "mono.bmp" : "colour.bmp", 8, 8, c.monochrome), 5, 5, {F(2)});
    const TImageSlot& slot = *ImageSlots().Slot(1);
    ASSERT_TRUE(slot.used);
    EXPECT_EQ(slot.monochrome, c.monochrome);
    EXPECT_EQ(slot.inverted, c.inverted);
  }
}

TEST_F(ImageMenu, APofPictureTakesItsHeadersSizeAndIsStreamed) {
  TPofImage pof;
  pof.width = 9;
  pof.height = 6;
  pof.pixels.assign(54, 3);
  folder.Write("s.pof", EncodePof(pof));
  Place(1, folder.Path("s.pof"), 2, 3);
  const TImageSlot& slot = *ImageSlots().Slot(1);
  ASSERT_TRUE(slot.used);
  EXPECT_TRUE(slot.streamed);
  EXPECT_EQ(slot.lowerLeft, (TVec3{2, 3, 0}));
  EXPECT_EQ(slot.upperRight, (TVec3{11, 9, 0}));
}

TEST_F(ImageMenu, AnUnreadablePictureLeavesTheSlotUnusedAndSaysSo) {
  folder.Write("broken.bmp", "BM not a picture");
  chosen = folder.Path("broken.bmp");
  h.Keys({F(2), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_FALSE(ImageSlots().Slot(1)->used);
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2074}"});
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FALSE(HasAttribute("IMG1"));
}

TEST_F(ImageMenu, F10MovesAPictureByTheGripPicked) {
  Place(1, WriteBitmap("plan.bmp", 20, 10, false), 10, 10);
  ASSERT_EQ(ImageSlots().Slot(1)->upperRight, (TVec3{30, 20, 0}));
  // Picked 5 right of and 2 above the lower-left corner; placed there at (40, 30).
  h.Key(F(10));
  h.Point(15, 12);
  h.Point(40, 30);
  h.Key(kBackKey);
  h.Run(kImageMenuMode);
  const TImageSlot& slot = *ImageSlots().Slot(1);
  EXPECT_EQ(slot.lowerLeft, (TVec3{35, 28, 0}));
  EXPECT_EQ(slot.upperRight, (TVec3{55, 38, 0}));
  EXPECT_EQ(ImageMoveFigure().slot, 0);
  TAttributeRecord r;
  ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "IMG1-LL", r));
  EXPECT_EQ(r.Pnt, (TVec3{35, 28, 0}));
  // A point beside every picture goes back to the menu and moves nothing.
  h.Key(F(10));
  h.Point(1, 1);
  h.Key(kBackKey);
  h.Run(kImageMenuMode);
  EXPECT_EQ(ImageSlots().Slot(1)->lowerLeft, (TVec3{35, 28, 0}));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(ImageMenu, ScaleLabelsAreBuiltUpToTheFirstStepWithoutAScale) {
  TZoomTable& table = ZoomTable();
  for (int i = 1; i <= kZoomSteps; ++i) {
    table.SetInverseScale(i, i <= 10 ? static_cast<float>(i * 10) : 0);
    table.SetChars(zoom_at::kLabels + kZoomLabelLength * (i - 1), "old     ", kZoomLabelLength);
  }
  BuildScaleLabels(table, 9, 1);
  const auto label = [&](int i) {
    char text[kZoomLabelLength];
    table.Chars(zoom_at::kLabels + kZoomLabelLength * (i - 1), text, kZoomLabelLength);
    return std::string(text, kZoomLabelLength);
  };
  // Entry 9 over entry i: 9:1 at the first step, 1:1 at the ninth.
  EXPECT_EQ(label(9).find(':'), std::string::npos);
  EXPECT_EQ(label(9).size(), 8u);
  EXPECT_NE(label(1), label(9));
  for (int i = 1; i <= 10; ++i) EXPECT_NE(label(i), "old     ") << i;
  for (int i = 11; i <= kZoomSteps; ++i) EXPECT_EQ(label(i), "old     ") << i;
  EXPECT_FLOAT_EQ(ZoomFactorForScale(table, 4), 32.0f / 40);
  table.SetCurrentFactor(2);
  EXPECT_FLOAT_EQ(ZoomFactorForScale(table, 12), static_cast<float>(2 * ZoomScaleCorrection()));
}

TEST_F(ImageMenu, APictureScaleOfZeroIsRefused) {
  StoreZoomScaleSet(1);
  DefaultZoomTable(ZoomTable());
  ASSERT_GT(ZoomTable().Factor(9), 0);
  h.Key(S(3));
  h.Text("0");
  h.Key(kBackKey);
  h.Run(kImageMenuMode);
  ASSERT_FALSE(h.InfoTexts().empty());
  EXPECT_EQ(h.InfoTexts().back(), "{2564}");
  EXPECT_EQ(ZoomTable().Step(), 9);
  EXPECT_EQ(ZoomScaleSet(), 1);
}

// The scale set in force is the drawing's (its settings blob), so a reopened drawing knows it.
// Switching the set, the device aspect takes the picture pixels' ratio in the picture scales (set
// 2) and the screen's in the drawing scales; Shift+F3 from a picture scale only takes its mark
// off. A damaged blob reads as 0.
TEST_F(ImageMenu, TheScaleSetIsKeptInTheDrawingAndThePixelRatioFollowsIt) {
  const float ratioBefore = Dev().aspect, screenRatio = Dev().aspectCopy, pictureRatio = Dev().pofPixelRatio;
  Dev().aspectCopy = 0.75f;
  Dev().pofPixelRatio = 1.25f;
  DefaultZoomTable(ZoomTable());
  const auto stored = [] {
    std::array<std::uint8_t, 2> bytes{};
    EXPECT_TRUE(ReadIdBlobVersion(kZoomScaleSetBlob, kZoomScaleSetVersion, bytes));
    return bytes;
  };
  SwitchZoomScaleSet(2);
  EXPECT_EQ(ZoomScaleSet(), 2);
  EXPECT_FLOAT_EQ(Dev().aspect, 1.25f);
  EXPECT_EQ(stored(), (std::array<std::uint8_t, 2>{2, 0}));
  SwitchZoomScaleSet(1);
  EXPECT_FLOAT_EQ(Dev().aspect, 0.75f);
  EXPECT_EQ(stored(), (std::array<std::uint8_t, 2>{1, 0}));
  Dev().aspect = 0.5f;
  const struct {
    std::int16_t from, to;
    const char* info;
  } cases[] = {{6, 2, "{2614}"}, {5, 1, "{2626}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    StoreZoomScaleSet(c.from);
    h.Keys({S(3), kBackKey});
    h.Run(kImageMenuMode);
    EXPECT_EQ(ZoomScaleSet(), c.to);
    EXPECT_FLOAT_EQ(Dev().aspect, 0.5f);
    ASSERT_FALSE(h.InfoTexts().empty());
    EXPECT_EQ(h.InfoTexts().back(), c.info);
    EXPECT_EQ(stored(), (std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(c.to), 0}));
  }
  // A set number no switch makes, or a blob of another length, reads as the first set.
  ASSERT_TRUE(WriteIdBlob(kZoomScaleSetBlob, kZoomScaleSetVersion, std::array<std::uint8_t, 2>{9, 0}));
  EXPECT_EQ(ZoomScaleSet(), 0);
  ASSERT_TRUE(WriteIdBlob(kZoomScaleSetBlob, kZoomScaleSetVersion, std::array<std::uint8_t, 3>{2, 0, 0}));
  EXPECT_EQ(ZoomScaleSet(), 0);
  StoreZoomScaleSet(0);
  Dev().aspect = ratioBefore;
  Dev().aspectCopy = screenRatio;
  Dev().pofPixelRatio = pictureRatio;
}

TEST_F(ImageMenu, LeavingTheCollageLeavesTheMenu) {
  h.Keys({S(4), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_TRUE(h.Waiting());
}

TEST_F(ImageMenu, TheImageListIsWrittenAndReadBackIntoTheSlots) {
  Place(1, WriteBitmap("front.bmp", 8, 6, false), 10, 5);
  Place(3, WriteBitmap("side.bmp", 4, 4, false), 30, 20);
  const TVec3 corner = ImageSlots().Slot(3)->upperRight;
  chosen = folder.Path("photos.fot");
  h.Keys({S(7), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(dialogs.back(), "20 2142 2077");
  ClearImageSlots(ImageSlots());
  h.Keys({S(6), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(dialogs.back(), "20 2142 2076");
  // The list holds the used slots in order: the third slot's picture is read into the second.
  ASSERT_TRUE(ImageSlots().Slot(1)->used);
  ASSERT_TRUE(ImageSlots().Slot(2)->used);
  EXPECT_FALSE(ImageSlots().Slot(3)->used);
  EXPECT_EQ(ImageSlots().Slot(2)->fileName, folder.Path("side.bmp"));
  EXPECT_TRUE(ImageSlots().Slot(2)->picture != nullptr);
  EXPECT_TRUE(ImageDisplayOn());
  EXPECT_FLOAT_EQ(ImageSlots().Slot(2)->upperRight.x, corner.x);
  EXPECT_FLOAT_EQ(ImageSlots().Slot(2)->upperRight.y, corner.y);
  // A list that cannot be read is told and changes nothing.
  chosen = folder.Path("none.fot");
  h.Keys({S(6), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(h.InfoTexts().back(), "{2078}");
  EXPECT_TRUE(ImageSlots().Slot(2)->used);
}

// With the display list on, a regeneration leaves the window as it is: the menu's changes to the
// slots are shown by a replay of the list, which draws the pictures that remain.
class ImageMenuOverTheList : public ImageMenu {
 protected:
  ImageMenuOverTheList() : ImageMenu(true) {}
  static int PicturePixels() {
    const std::string picture = testing::DevicePicture(64, 48);
    return static_cast<int>(picture.size()) - static_cast<int>(std::count(picture.begin(), picture.end(), '.')) -
           static_cast<int>(std::count(picture.begin(), picture.end(), '\n'));
  }
};

TEST_F(ImageMenuOverTheList, RemovingOrHidingPicturesClearsThemFromTheWindow) {
  ASSERT_TRUE(IsDisplayListActive());
  const std::string file = WriteBitmap("plan.bmp", 8, 8, false);
  Place(1, file, 5, 5);
  Place(2, file, 30, 20);
  const int both = PicturePixels();
  ASSERT_GT(both, 0);
  // F3 removes slot 2: only slot 1's pixels stay.
  h.Keys({F(3), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(PicturePixels(), both / 2);
  // F1 hides the pictures, F1 again shows them.
  h.Keys({F(1), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(PicturePixels(), 0);
  h.Keys({F(1), kBackKey});
  h.Run(kImageMenuMode);
  EXPECT_EQ(PicturePixels(), both / 2);
}

}  // namespace image_menu_test
}  // namespace
}  // namespace kv
