// The bird's-eye window's placement: the rectangle fitted to the screen, read from and written to
// vxad.cfg, its hit test; and the inset it shows on the headless display, with and without a
// display list.
#include "shell/birds_eye/birds_eye_placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/ports/shell.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "display/views/birds_eye_inset.h"
#include "engine/input/event_layer.h"
#include "engine/input/region_tree.h"
#include "engine/input/screen_elements.h"
#include "engine/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/pictures/bmp_file.h"
#include "platform/desktop/event_source.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace birds_eye_placement_test {

namespace fs = std::filesystem;

constexpr int kBirdWidth = 640, kBirdHeight = 480;

struct TSides {
  std::int16_t left, bottom, right, top;
  bool operator==(const TSides&) const = default;
};

TSides Placed() {
  const TBirdEye& b = *BirdEyeRecord();
  return {b.left, b.bottom, b.right, b.top};
}

// The users' folders in a temporary folder, the placement's record allocated and its ports in.
struct BirdsEyeBase {
  testing::TTempFolder temp{"kv_birds_eye"};
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};

  BirdsEyeBase() {
    InitConfigFileNames();
    fs::create_directories(HomeDirectory());
  }
  static void WriteConfig(const std::string& keys) { testing::WriteFileBytes(ConfigFileName(), "[ROOT]\r\n" + keys); }
  static std::string ConfigValue(const char* key) {
    platform::TIniFile ini;
    EXPECT_TRUE(ini.Load(ConfigFileName()));
    return ini.ReadString("ROOT", key, "-");
  }
};

struct BirdsEyePlacement : ::testing::Test, BirdsEyeBase {
  testing::TDisplayHarness h{kBirdWidth, kBirdHeight};
  BirdsEyePlacement() {
    EXPECT_TRUE(AllocBirdEye());
    InstallBirdsEyeServices();
  }
  ~BirdsEyePlacement() override {
    RemoveBirdsEyeServices();
    FreeBirdEye();
  }
};

TEST_F(BirdsEyePlacement, RectanglesAreMovedOntoTheScreenOrReplacedByTheCentredDefault) {
  const TRect16& screen = Sys().screenAreas[kAreaDevice];
  ASSERT_EQ(screen.left, 0);
  ASSERT_EQ(screen.right, kBirdWidth - 1);
  const TRect16& view = Sys().screenAreas[kAreaDrawingWindow];
  const double w = view.right - view.left, ht = view.bottom - view.top;
  const TSides centred{static_cast<std::int16_t>(w / 2 - w / 50), static_cast<std::int16_t>(ht / 2 - ht / 50),
                       static_cast<std::int16_t>(static_cast<int>(w / 2 + w / 50) + 1),
                       static_cast<std::int16_t>(static_cast<int>(ht / 2 + ht / 50) + 1)};
  const struct {
    const char* what;
    TSides in, out;
  } cases[] = {
      {"left of the screen", {-50, 10, 100, 200}, {0, 10, 150, 200}},
      {"below and right of it", {600, -20, 700, 30}, {539, 0, 639, 50}},
      {"inside", {10, 20, 110, 220}, {10, 20, 110, 220}},
      {"wider than the screen", {-10, 10, 700, 100}, centred},
      {"empty", {50, 50, 50, 80}, centred},
  };
  for (const auto& c : cases) {
    PlaceBirdEye(c.in.left, c.in.bottom, c.in.right, c.in.top);
    EXPECT_EQ(Placed(), c.out) << c.what;
    EXPECT_TRUE(RectInsideScreen(c.out.left, c.out.bottom, c.out.right, c.out.top)) << c.what;
  }
}

TEST_F(BirdsEyePlacement, TheConfigurationGivesTheRectangleAsStoredOrFitted) {
  const struct {
    const char* what;
    std::string keys;
    TSides placed;
  } cases[] = {
      {"all four", "BIRDEYE_LEFT=-50\r\nBIRDEYE_BOTTOM=10\r\nBIRDEYE_RIGHT=100\r\nBIRDEYE_TOP=200\r\n", {-50, 10, 100, 200}},
      {"only the left missing", "BIRDEYE_BOTTOM=20\r\nBIRDEYE_RIGHT=200\r\nBIRDEYE_TOP=300\r\n", {1, 20, 200, 300}},
      {"the right missing", "BIRDEYE_LEFT=-5\r\nBIRDEYE_BOTTOM=20\r\nBIRDEYE_TOP=300\r\n", {0, 20, 15, 300}},
      {"none", "", {1, 1, 10, 10}},
  };
  for (const auto& c : cases) {
    WriteConfig("BIRDEYE=TRUE\r\n" + c.keys);
    BirdEyeRecord()->shown = true;
    LoadBirdEyePlacement();
    EXPECT_EQ(Placed(), c.placed) << c.what;
    EXPECT_FALSE(BirdEyeRecord()->shown) << c.what;
  }
  // A configuration that cannot be read is no error: the fitted default.
  fs::remove(ConfigFileName());
  fs::create_directories(ConfigFileName());
  LoadBirdEyePlacement();
  EXPECT_EQ(Placed(), (TSides{1, 1, 10, 10}));
}

TEST_F(BirdsEyePlacement, CornersAreInsideWhileShownAndNothingIsWhileHidden) {
  PlaceBirdEye(100, 50, 300, 200);
  TBirdEye& b = *BirdEyeRecord();
  const std::int16_t corners[][2] = {{100, 50}, {300, 50}, {100, 200}, {300, 200}};
  for (const auto& p : corners) {
    b.shown = true;
    EXPECT_TRUE(IsInBirdEye(p[0], p[1])) << p[0] << "," << p[1];
    b.shown = false;
    EXPECT_FALSE(IsInBirdEye(p[0], p[1])) << p[0] << "," << p[1];
  }
  b.shown = true;
  EXPECT_FALSE(IsInBirdEye(99, 50));
  EXPECT_FALSE(IsInBirdEye(300, 201));
}

TEST_F(BirdsEyePlacement, WithoutADisplayListEveryRequestAnswersUnservedAndNothingIsDrawn) {
  WriteConfig("BIRDEYE=TRUE\r\nBIRDEYE_LEFT=100\r\nBIRDEYE_BOTTOM=50\r\nBIRDEYE_RIGHT=300\r\nBIRDEYE_TOP=200\r\n");
  LoadBirdEyePlacement();
  const testing::TDeviceImage before = testing::DeviceImage(kBirdWidth, kBirdHeight);
  EXPECT_EQ(ShowBirdEye(), kBirdsEyeUnserved);
  EXPECT_TRUE(BirdEyeRecord()->shown);  // as configured, kept for the next run
  EXPECT_EQ(UpdateBirdEye(), kBirdsEyeUnserved);
  EXPECT_EQ(RefreshBirdEye(), kBirdsEyeUnserved);
  bool shown = true;
  EXPECT_EQ(QueryBirdEye(shown), kBirdsEyeUnserved);
  EXPECT_FALSE(shown);
  TBirdsEyeEventRecord event;
  EXPECT_EQ(BirdEyeEvent(event), kBirdsEyeUnserved);
  EXPECT_EQ(CloseBirdEye(), kBirdsEyeUnserved);
  EXPECT_EQ(testing::DeviceImage(kBirdWidth, kBirdHeight), before);
  TIntRect area{};
  EXPECT_FALSE(BirdsEyeWindowPort().BirdsEyeArea(area));
  EXPECT_FALSE(ScreenStatusPort().BirdsEyeShown());

  // The shutdown's store writes the placement whatever the device answered.
  BirdEyeRecord()->left = 120;
  SaveBirdEyePlacement();
  EXPECT_EQ(ConfigValue("BIRDEYE"), "TRUE");
  EXPECT_EQ(ConfigValue("BIRDEYE_LEFT"), "120");
  EXPECT_EQ(ConfigValue("BIRDEYE_TOP"), "200");
}

TEST_F(BirdsEyePlacement, WithoutARecordNothingHappens) {
  FreeBirdEye();
  LoadBirdEyePlacement();
  SaveBirdEyePlacement();
  EXPECT_FALSE(IsInBirdEye(5, 5));
  EXPECT_EQ(ShowBirdEye(), kBirdsEyeNotShown);
  EXPECT_EQ(CloseBirdEye(), kBirdsEyeNotShown);
  EXPECT_FALSE(fs::exists(ConfigFileName()));
}

// ---- The inset on a display with a display list -------------------------------------------------

constexpr int kBirdRecordingMarginAt = 1016;  // i16 of the drawing settings
constexpr std::int16_t kInsetLeft = 420, kInsetBottom = 300, kInsetRight = 620, kInsetTop = 460;

struct BirdsEyeInset : ::testing::Test, BirdsEyeBase {
  testing::TDisplayHarness h{kBirdWidth, kBirdHeight, 2, true};

  BirdsEyeInset() {
    EXPECT_TRUE(AllocBirdEye());
    InstallBirdsEyeServices();
    DefaultZoomTable(ZoomTable());
    SetDefaultPalette(ColourPalette());
    LoadPaletteIntoDevice();
    Dev().hiliteColor = 2;
    // A frame of the drawing and a diagonal, drawn in colour 3.
    CurrentEntityStyle().color = 3;
    const float points[][4] = {{0, 0, 400, 0}, {400, 0, 400, 300}, {400, 300, 0, 300}, {0, 300, 0, 0}, {0, 0, 400, 300}};
    for (const auto& p : points) {
      TEntityRecord r;
      r.type = TEntityType::line;
      r.pt1 = {p[0], p[1], 0};
      r.pt2 = {p[2], p[3], 0};
      EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    }
    SetDefaultUiColours();
    // The drawing fills the window, and the recording holds the view's size again on every side.
    DrawingSettings().SetShort(kBirdRecordingMarginAt, 1);
    ZoomTable().SetCurrentFactor(1.2f);
    ZoomTable().SetOrigin(-60, -50);
    RepaintDrawing(1);
    WriteConfig("BIRDEYE=TRUE\r\nBIRDEYE_LEFT=420\r\nBIRDEYE_BOTTOM=300\r\nBIRDEYE_RIGHT=620\r\nBIRDEYE_TOP=460\r\n");
    LoadBirdEyePlacement();
  }
  ~BirdsEyeInset() override {
    RemoveBirdsEyeServices();
    FreeBirdEye();
  }
  // The inset's pixels (device rows from the top) and how many of them show a colour.
  static int CountInInset(const testing::TDeviceImage& bits, int colour) {
    int n = 0;
    for (int y = kInsetBottom + 1; y < kInsetTop; ++y) {
      for (int x = kInsetLeft + 1; x < kInsetRight; ++x) {
        n += bits[static_cast<std::size_t>((kBirdHeight - 1 - y) * kBirdWidth + x)] == colour ? 1 : 0;
      }
    }
    return n;
  }
  static std::vector<int> OutlineColumns(const testing::TDeviceImage& bits) {
    std::vector<int> columns;
    const int row = kBirdHeight - 1 - (kInsetBottom + kInsetTop) / 2;
    for (int x = kInsetLeft + 1; x < kInsetRight; ++x) {
      if (bits[static_cast<std::size_t>(row * kBirdWidth + x)] == 2) columns.push_back(x);
    }
    return columns;
  }
  // For looking at: the device as a bitmap in the folder KV_SCREENSHOTS names, when it is set.
  static void SavePicture(const testing::TDeviceImage& bits, const char* name) {
    const char* folder = std::getenv("KV_SCREENSHOTS");
    if (!folder) return;
    platform::TBmpImage image;
    image.width = kBirdWidth;
    image.height = kBirdHeight;
    image.pixels = bits;
    for (int n = 0; n < kPaletteSize; ++n) {
      const TRgb c = GetPaletteRGB(n);
      image.palette.push_back({c.red, c.green, c.blue});
    }
    testing::WriteFileBytes(std::string(folder) + "/" + name, platform::EncodeBmp(image));
  }
};

TEST_F(BirdsEyeInset, ShowsTheDrawingAndTheViewsOutlineWhichAZoomMoves) {
  ASSERT_TRUE(BirdsEyeInsetAvailable());
  const int drawnBefore = CountInInset(testing::DeviceImage(kBirdWidth, kBirdHeight), 3);
  EXPECT_EQ(ShowBirdEye(), kBirdsEyeDone);
  EXPECT_TRUE(ScreenStatusPort().BirdsEyeShown());
  TIntRect area{};
  ASSERT_TRUE(BirdsEyeWindowPort().BirdsEyeArea(area));
  EXPECT_EQ(area.x, kInsetLeft);
  EXPECT_EQ(area.width, kInsetRight - kInsetLeft + 1);
  const testing::TDeviceImage shown = testing::DeviceImage(kBirdWidth, kBirdHeight);
  SavePicture(shown, "birds_eye_inset.bmp");
  EXPECT_GT(CountInInset(shown, 3), 0);
  EXPECT_NE(CountInInset(shown, 3), drawnBefore);
  const std::vector<int> outline = OutlineColumns(shown);
  ASSERT_EQ(outline.size(), 2u);  // the view's left and right edges, the drawing's edges in colour 3

  // A step closer within the recording replays it, and the inset's outline shrinks around the
  // same middle.
  ZoomTable().SetCurrentFactor(2.4f);
  ZoomTable().SetOrigin(-60 + 640 / 1.2f / 4, -50 + 480 / 1.2f / 4);
  RedrawDrawingWindow();
  const testing::TDeviceImage zoomed = testing::DeviceImage(kBirdWidth, kBirdHeight);
  SavePicture(zoomed, "birds_eye_zoomed.bmp");
  const std::vector<int> closer = OutlineColumns(zoomed);
  ASSERT_EQ(closer.size(), 2u);
  EXPECT_GT(closer[0], outline[0]);
  EXPECT_LT(closer[1], outline[1]);
  EXPECT_NEAR(closer[0] + closer[1], outline[0] + outline[1], 2);
}

TEST_F(BirdsEyeInset, AClickInsidePostsItsKeyAndAnswersAWindowAroundThePoint) {
  ASSERT_EQ(ShowBirdEye(), kBirdsEyeDone);
  // The region tree takes the window's rectangle as the layer rebuilds it.
  UpdateRegionRects(EventLayer()->tree);
  EventLayer()->tracker.roots = EventLayer()->tree.roots;
  const int x = (kInsetLeft + kInsetRight) / 2, y = (kInsetBottom + kInsetTop) / 2;
  h.Raw()
      .Call([&] {
        const int fromTop = kBirdHeight - y;
        h.Gate().MouseMove(0, x, fromTop);
        h.Gate().MouseDown(platform::kButtonLeft, 0, x, fromTop);
        h.Gate().MouseUp(platform::kButtonLeft, 0, x, fromTop);
      })
      .Then();
  const std::vector<TInputEvent> events = h.ReadEvents(1, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, kBirdsEyeClickKey);

  TBirdsEyeEventRecord centre;
  centre.x = static_cast<std::int16_t>(x);
  centre.y = static_cast<std::int16_t>(y);
  centre.button = 1;
  ASSERT_EQ(BirdEyeEvent(centre), kBirdsEyeDone);
  ASSERT_EQ(centre.flags[0], 1);
  TBirdsEyeEventRecord right = centre;
  right.x = static_cast<std::int16_t>(x + 40);
  ASSERT_EQ(BirdEyeEvent(right), kBirdsEyeDone);
  // The same window's size, moved with the point.
  EXPECT_EQ(right.point2[0] - right.point1[0], centre.point2[0] - centre.point1[0]);
  EXPECT_GT(right.point1[0], centre.point1[0]);
  EXPECT_NEAR((centre.point1[1] + centre.point2[1]) / 2.0, (right.point1[1] + right.point2[1]) / 2.0, 1);
  // Outside or with another button: no window.
  TBirdsEyeEventRecord outside = centre;
  outside.x = kInsetLeft - 5;
  ASSERT_EQ(BirdEyeEvent(outside), kBirdsEyeDone);
  EXPECT_EQ(outside.flags[0], 0);
}

TEST_F(BirdsEyeInset, ClosingRepaintsWhatTheInsetCovered) {
  const testing::TDeviceImage before = testing::DeviceImage(kBirdWidth, kBirdHeight);
  ASSERT_EQ(ShowBirdEye(), kBirdsEyeDone);
  ASSERT_NE(testing::DeviceImage(kBirdWidth, kBirdHeight), before);
  EXPECT_EQ(CloseBirdEye(), kBirdsEyeDone);
  EXPECT_FALSE(ScreenStatusPort().BirdsEyeShown());
  const testing::TDeviceImage after = testing::DeviceImage(kBirdWidth, kBirdHeight);
  // The replay lands at most a pixel off the walk that drew the window first.
  int differing = 0;
  for (std::size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i] ? 1 : 0;
  EXPECT_LT(differing, 200);
  EXPECT_EQ(CountInInset(after, 2), 0);
  bool shown = true;
  EXPECT_EQ(QueryBirdEye(shown), kBirdsEyeDone);
  EXPECT_FALSE(shown);
}


// A repaint puts the kept picture back while the drawing is as it was, and replays the recording
// once an entity was added: the inset never shows a drawing older than the window's.
TEST_F(BirdsEyeInset, ARepaintKeepsThePictureUntilTheDrawingChanges) {
  ASSERT_EQ(ShowBirdEye(), kBirdsEyeDone);
  const testing::TDeviceImage shown = testing::DeviceImage(kBirdWidth, kBirdHeight);
  RepaintDrawing(1);
  EXPECT_EQ(testing::DeviceImage(kBirdWidth, kBirdHeight), shown);
  EXPECT_EQ(CountInInset(shown, 5), 0);
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = {0, 150, 0};
  r.pt2 = {400, 150, 0};
  TEntityStyle style = CurrentEntityStyle();
  style.color = 5;
  ASSERT_TRUE(AddEntity(r, style, h.layers[0]));
  RepaintDrawing(1);
  EXPECT_GT(CountInInset(testing::DeviceImage(kBirdWidth, kBirdHeight), 5), 0);
}

// The relay's event: a click in the window gives the zoom flag and a window in drawing units
// around the clicked point, of the view's size.
TEST_F(BirdsEyeInset, TheRelaysEventGivesAWindowInDrawingUnits) {
  ASSERT_TRUE(BirdOpen());
  ASSERT_TRUE(BirdShow());
  TBirdEventExchange event;
  event.click = true;
  event.x = (kInsetLeft + kInsetRight) / 2;
  event.y = (kInsetBottom + kInsetTop) / 2;
  ASSERT_TRUE(BirdNextEvent(event));
  ASSERT_EQ(event.flags[0], 1);
  const TViewWindow& v = ViewWindow();
  EXPECT_NEAR(event.point2[0] - event.point1[0], v.xmax - v.xmin, (v.xmax - v.xmin) * 0.02);
  EXPECT_NEAR((event.point1[0] + event.point2[0]) / 2, (v.xmin + v.xmax) / 2, (v.xmax - v.xmin) * 0.05);
  std::uint8_t shown = 0;
  EXPECT_TRUE(BirdHide(shown));
  EXPECT_EQ(shown, 1) << "the inset takes no keys and stays";
  event.click = false;
  ASSERT_TRUE(BirdNextEvent(event));
  EXPECT_EQ(event.flags[0], 0);
  BirdClose();
  EXPECT_FALSE(BirdsEyeInsetShown());
}

// A drawing of many small entities, too many for the inset's pixels: after one entity moved, one
// erased and one added, the inset shows what it shows when drawn afresh from the whole drawing.
TEST_F(BirdsEyeInset, AfterChangesTheInsetShowsWhatItShowsDrawnAfresh) {
  std::vector<TEntityRecord> lines;
  TEntityStyle style = CurrentEntityStyle();
  for (int i = 0; i < 600; ++i) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {static_cast<float>((i * 37) % 390), static_cast<float>((i * 101) % 290), 0};
    r.pt2 = {r.pt1.x + 9, r.pt1.y + static_cast<float>(i % 7), 0};
    style.color = static_cast<std::int16_t>(1 + i % 9);
    ASSERT_TRUE(AddEntity(r, style, h.layers[0]));
    lines.push_back(r);
  }
  RepaintDrawing(1);
  TBirdsEyeShowRecord show;
  show.rect = {430, 310, 490, 355};
  show.shown = 1;
  ASSERT_EQ(BirdsEyeInsetRequest(kBirdsEyeShow, &show, sizeof show), kBirdsEyeDone);
  const auto inset = [&show] {
    const testing::TDeviceImage bits = testing::DeviceImage(kBirdWidth, kBirdHeight);
    std::vector<std::uint8_t> part;
    for (int y = show.rect.bottom; y <= show.rect.top; ++y) {
      for (int x = show.rect.left; x <= show.rect.right; ++x) {
        part.push_back(bits[static_cast<std::size_t>((kBirdHeight - 1 - y) * kBirdWidth + x)]);
      }
    }
    return part;
  };
  const std::vector<std::uint8_t> before = inset();

  TEntityRecord& moved = lines[17];
  DrawEntity(moved, 0, true);
  moved.pt1.x += 150;
  moved.pt2.x += 150;
  ASSERT_TRUE(UpdateEntity(moved));
  DrawEntity(moved, 1, true);
  DrawEntity(lines[300], 0, true);
  ASSERT_TRUE(DeleteEntity(lines[300]));
  TEntityRecord added;
  added.type = TEntityType::line;
  added.pt1 = {20, 250, 0};
  added.pt2 = {380, 40, 0};
  style.color = 5;
  ASSERT_TRUE(AddEntity(added, style, h.layers[0]));
  DrawEntity(added, 1, true);
  TBirdsEyeRefreshRecord refresh;
  refresh.rect = show.rect;
  ASSERT_EQ(BirdsEyeInsetRequest(kBirdsEyeRefresh, &refresh, sizeof refresh), kBirdsEyeDone);
  const std::vector<std::uint8_t> changed = inset();
  EXPECT_NE(changed, before);
  SavePicture(testing::DeviceImage(kBirdWidth, kBirdHeight), "birds_eye_changed.bmp");

  // Shown elsewhere and back: its pixels are drawn again from the whole recording.
  TBirdsEyeShowRecord elsewhere = show;
  elsewhere.rect = {100, 100, 200, 180};
  ASSERT_EQ(BirdsEyeInsetRequest(kBirdsEyeShow, &elsewhere, sizeof elsewhere), kBirdsEyeDone);
  ASSERT_EQ(BirdsEyeInsetRequest(kBirdsEyeShow, &show, sizeof show), kBirdsEyeDone);
  EXPECT_EQ(inset(), changed);
}


}  // namespace birds_eye_placement_test

}  // namespace
}  // namespace kv
