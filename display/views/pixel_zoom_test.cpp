#include "display/views/pixel_zoom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/screen_areas.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/palette.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/input/event_layer.h"
#include "engine/input/event_region.h"
#include "engine/ports/display.h"
#include "engine/ports/render.h"
#include "foundation/testing/port_fake.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr int kZoomScreenWidth = 640, kZoomScreenHeight = 480;

std::uint8_t ZoomPatternAt(int x, int y) { return static_cast<std::uint8_t>((3 * x + 5 * y) % 13 + 1); }

// The display on a device of 640 x 480, the zoom's record allocated, the users' folders in a
// temporary folder of their own.
struct PixelZoom : ::testing::Test {
  testing::TTempFolder temp{"kv_zoom"};
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};
  testing::TDisplayHarness h{kZoomScreenWidth, kZoomScreenHeight};

  PixelZoom() {
    EXPECT_TRUE(AllocPixelZoom());
    fs::create_directories(HomeDirectory());
  }

  static TPixelZoom& Zoom() { return *PixelZoomRecord(); }
  static void FillPattern(int x1, int y1, int x2, int y2) {
    std::vector<std::uint8_t> bits;
    for (int y = y2; y >= y1; --y) {
      for (int x = x1; x <= x2; ++x) bits.push_back(ZoomPatternAt(x, y));
    }
    ASSERT_TRUE(DevicePutBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y2),
                              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y1), bits));
  }
  // The device's pixels in x1..x2, y1..y2, rows from the top, as a picture.
  static std::string Picture(int x1, int y1, int x2, int y2) {
    const int w = x2 - x1 + 1, hgt = y2 - y1 + 1;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w * hgt));
    DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y2), static_cast<std::int16_t>(x2),
                  static_cast<std::int16_t>(y1), bits);
    return testing::BitsPicture(bits, w, hgt);
  }
  std::string Config() const { return testing::ReadFileBytes(HomeDirectory() + "vxad.cfg"); }
  void WriteConfig(const std::string& bytes) const { testing::WriteFileBytes(HomeDirectory() + "vxad.cfg", bytes); }
};

TEST_F(PixelZoom, TheWindowIsSquareOnItsShorterSideAndADefaultWhenItDoesNotFit) {
  const struct {
    std::array<int, 4> given;
    bool driverZoom;
    std::array<int, 4> stored;
  } cases[] = {
      {{10, 10, 500, 200}, false, {10, 10, 200, 200}},
      {{10, 10, 500, 200}, true, {10, 10, 200, 200}},  // cut to 340 wide first, then the height decides
      {{300, 100, 200, 200}, false, {150, 120, 250, 220}},
      {{0, 0, 400, 450}, false, {0, 0, 400, 400}},
      {{0, 0, 400, 450}, true, {0, 0, 339, 339}},
      {{-1, 0, 100, 100}, false, {150, 120, 250, 220}},
      {{10, 10, 640, 100}, false, {150, 120, 250, 220}},  // beyond the page's right edge
      {{10, 10, 10, 100}, false, {150, 120, 250, 220}},
  };
  for (const auto& c : cases) {
    Zoom().driverZoom = c.driverZoom ? 1 : 0;
    SetPixelZoomRect(c.given[0], c.given[1], c.given[2], c.given[3]);
    std::array<int, 4> stored{};
    GetPixelZoomRect(stored[0], stored[1], stored[2], stored[3]);
    EXPECT_EQ(stored, c.stored) << c.given[0] << " " << c.given[1] << " " << c.given[2] << " " << c.given[3];
  }
}

TEST_F(PixelZoom, SettingsMissingASideGiveEveryDefaultAndWrittenOnesAreReadBack) {
  WriteConfig("[ROOT]\r\nDEVICE1=VEZUR32\r\nPIXELZOOM_LEFT=1\r\nPIXELZOOM_BOTTOM=2\r\nPIXELZOOM_RIGHT=300\r\n"
              "PIXELZOOM_ZOOMSCALE=5\r\nPIXELZOOM_ON=TRUE\r\n");
  Zoom().backgroundFile = TShortString("x");
  LoadPixelZoomSettings();
  const TPixelZoom defaults{};
  EXPECT_EQ(Zoom().left, defaults.left);
  EXPECT_EQ(Zoom().bottom, defaults.bottom);
  EXPECT_EQ(Zoom().right, defaults.right);
  EXPECT_EQ(Zoom().top, defaults.top);
  EXPECT_EQ(Zoom().scale, 1);
  EXPECT_EQ(Zoom().on, 0);
  EXPECT_EQ(Zoom().driverZoom, 1);
  EXPECT_TRUE(Zoom().backgroundFile.Empty());

  // Written at the end of one run, read at the start of the next; every other line stays.
  Zoom().left = 11;
  Zoom().bottom = 12;
  Zoom().right = 111;
  Zoom().top = 112;
  Zoom().scale = 4;
  Zoom().on = 1;
  SavePixelZoomSettings();
  const std::string written = Config();
  EXPECT_EQ(written.find("[ROOT]\r\nDEVICE1=VEZUR32\r\n"), 0U) << written;
  EXPECT_NE(written.find("PIXELZOOM_ZOOMSCALE=4\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("PIXELZOOM_ON=TRUE\r\n"), std::string::npos) << written;
  ASSERT_TRUE(AllocPixelZoom());
  LoadPixelZoomSettings();
  EXPECT_EQ(Zoom().left, 11);
  EXPECT_EQ(Zoom().bottom, 12);
  EXPECT_EQ(Zoom().right, 111);
  EXPECT_EQ(Zoom().top, 112);
  EXPECT_EQ(Zoom().scale, 4);
  EXPECT_EQ(Zoom().on, 1);

  // Scale and switch have fallbacks of their own; a file that is not there gives the defaults.
  WriteConfig("[ROOT]\r\nPIXELZOOM_LEFT=1\r\nPIXELZOOM_BOTTOM=2\r\nPIXELZOOM_RIGHT=30\r\nPIXELZOOM_TOP=40\r\n"
              "PIXELZOOM_ZOOMSCALE=x\r\nPIXELZOOM_ON=maybe\r\n");
  LoadPixelZoomSettings();
  EXPECT_EQ(Zoom().right, 30);
  EXPECT_EQ(Zoom().scale, 1);
  EXPECT_EQ(Zoom().on, 0);
  fs::remove(HomeDirectory() + "vxad.cfg");
  LoadPixelZoomSettings();
  EXPECT_EQ(Zoom().right, defaults.right);
}

// The device opens with the settings read: VEZUR32 answers that it does not draw the zoom, so the
// program draws it; the rectangle is applied once the device is open.
TEST_F(PixelZoom, TheDeviceOpensWithTheSettingsAndVezur32LeavesTheZoomToTheProgram) {
  WriteConfig("[ROOT]\r\nPIXELZOOM_LEFT=10\r\nPIXELZOOM_BOTTOM=20\r\nPIXELZOOM_RIGHT=500\r\nPIXELZOOM_TOP=120\r\n"
              "PIXELZOOM_ZOOMSCALE=3\r\nPIXELZOOM_ON=TRUE\r\n");
  Sys().device1Name = "VEZUR32";
  ASSERT_EQ(OpenGraphicsDevice(), 0);
  EXPECT_EQ(Zoom().driverZoom, 0);
  EXPECT_EQ(Zoom().right, 500);
  EXPECT_EQ(Zoom().scale, 3);
  EXPECT_TRUE(GetPixelZoomOn());
  ApplyPixelZoomRect();
  std::array<int, 4> stored{};
  GetPixelZoomRect(stored[0], stored[1], stored[2], stored[3]);
  EXPECT_EQ(stored, (std::array<int, 4>{10, 20, 110, 120}));
  TIntRect area{};
  ASSERT_TRUE(PixelZoomWindowArea(area));
  EXPECT_EQ(area.x, 10);
  EXPECT_EQ(area.y, 20);
  EXPECT_EQ(area.width, 101);
  EXPECT_EQ(area.height, 101);
}

TEST_F(PixelZoom, WithoutTheRecordTheZoomIsOffAtScaleOneAndDrawsNothing) {
  FreePixelZoom();
  EXPECT_EQ(PixelZoomRecord(), nullptr);
  SetPixelZoomOn(true);
  SetPixelZoomScale(4);
  EXPECT_FALSE(GetPixelZoomOn());
  EXPECT_EQ(GetPixelZoomScale(), 1);
  TIntRect rect{};
  EXPECT_FALSE(PixelZoomWindowArea(rect));
  const std::string before = testing::DevicePicture(kZoomScreenWidth, kZoomScreenHeight);
  DrawPixelZoom(100, 100);
  OpenPixelZoomWindow();
  EXPECT_EQ(testing::DevicePicture(kZoomScreenWidth, kZoomScreenHeight), before);
}

// The window (30, 10) to (44, 24) at scale 3 over the pixels round (10, 20): 5 x 5 source pixels
// from (8, 22) to (12, 18), each a block of 3 x 3; the cross-hair's row (the second from the top)
// and column (the third) in the style's colour 9; the two frames in screen colour 66 (14).
TEST_F(PixelZoom, TheMagnificationAtScaleThreeIsTheGoldenPicture) {
  FillPattern(0, 0, 60, 40);
  ScreenColours()[66] = 14;
  CurrentEntityStyle().color = 9;
  Zoom().driverZoom = 0;
  SetPixelZoomRect(30, 10, 44, 24);
  Zoom().scale = 0;
  const std::string before = Picture(26, 6, 48, 28);
  DrawPixelZoom(10, 20);
  EXPECT_EQ(Picture(26, 6, 48, 28), before);  // nothing, not even the frames

  Zoom().scale = 3;
  DrawPixelZoom(10, 20);
  EXPECT_EQ(Picture(28, 8, 46, 26),
            "EEEEEEEEEEEEEEEEEEE\n"
            "EEEEEEEEEEEEEEEEEEE\n"
            "EE555888999111444EE\n"
            "EE555888999111444EE\n"
            "EE555888999111444EE\n"
            "EE999999999999999EE\n"
            "EE999999999999999EE\n"
            "EE999999999999999EE\n"
            "EE888BBB999444777EE\n"
            "EE888BBB999444777EE\n"
            "EE888BBB999444777EE\n"
            "EE333666999CCC222EE\n"
            "EE333666999CCC222EE\n"
            "EE333666999CCC222EE\n"
            "EEBBB111999777AAAEE\n"
            "EEBBB111999777AAAEE\n"
            "EEBBB111999777AAAEE\n"
            "EEEEEEEEEEEEEEEEEEE\n"
            "EEEEEEEEEEEEEEEEEEE\n");
}

TEST_F(PixelZoom, AWindowThatIsNotSquareBlackensTheStripBesideThePicture) {
  FillPattern(0, 0, 80, 40);
  Zoom().driverZoom = 0;
  // 12 wide and 15 high at scale 3: a picture of 4 x 5 source pixels, the strip 42 .. 44 beside it.
  Zoom().left = 30;
  Zoom().bottom = 10;
  Zoom().right = 41;
  Zoom().top = 24;
  Zoom().scale = 3;
  DrawPixelZoom(10, 20);
  std::string strip;
  for (int row = 0; row < 15; ++row) strip += "...\n";
  EXPECT_EQ(Picture(42, 10, 44, 24), strip);
  EXPECT_NE(Picture(45, 10, 47, 24).find_first_not_of(".\n"), std::string::npos);  // beyond it the screen stays
}

TEST_F(PixelZoom, WithoutStretchingThePixelsAreRepeatedAndTheScaleStaysAtMost27) {
  FillPattern(0, 0, 80, 60);
  h.display.device.EntryTable()->canStretch = false;
  Zoom().driverZoom = 0;
  CurrentEntityStyle().color = 9;
  SetPixelZoomRect(40, 10, 51, 21);  // 12 x 12
  Zoom().scale = 40;
  DrawPixelZoom(10, 30);
  EXPECT_EQ(GetPixelZoomScale(), 27);
  // At scale 3: 4 x 4 source pixels from (8, 32) down to (11, 29), each a block of 3 x 3; the
  // pointer's row wholly, and the middle pixel of every other row, in the style's colour.
  Zoom().scale = 3;
  DrawPixelZoom(10, 30);
  for (int row = 0; row < 4; ++row) {
    const int sy = 32 - row;
    for (int column = 0; column < 4; ++column) {
      const int expected = sy == 30 || column == 2 ? 9 : ZoomPatternAt(8 + column, sy);
      for (int k = 0; k < 9; ++k) {
        std::vector<std::uint8_t> one(1);
        const auto x = static_cast<std::int16_t>(40 + 3 * column + k % 3);
        const auto y = static_cast<std::int16_t>(21 - 3 * row - k / 3);
        DeviceGetBits(x, y, x, y, one);
        ASSERT_EQ(one[0], expected) << row << " " << column << " " << k;
      }
    }
  }
}

// The background kept as a file: made under a new name in the private folder, never in the
// current folder, loaded back and removed; a file that does not load stays until it is discarded.
TEST_F(PixelZoom, TheBackgroundFileLivesInThePrivateFolderAndIsRemovedOnRestore) {
  FillPattern(0, 0, 100, 100);
  SetPixelZoomRect(20, 20, 40, 40);
  const std::string region = Picture(18, 18, 42, 42);
  SavePixelZoomBackground();
  const std::string name(Zoom().backgroundFile.View());
  ASSERT_FALSE(name.empty());
  const std::string folder = platform::PrivateFolder();
  EXPECT_EQ(name.rfind(folder, 0), 0U) << name;
  EXPECT_EQ(name.find('/', folder.size()), std::string::npos) << name;
  EXPECT_EQ(fs::path(name).extension(), ".bmp");
  EXPECT_TRUE(fs::exists(name));
  SavePixelZoomBackground();  // kept already: no second file
  EXPECT_EQ(std::string(Zoom().backgroundFile.View()), name);
  DeviceFillRect(0, 0, 100, 100, 0);
  RestorePixelZoomBackground();
  EXPECT_EQ(Picture(18, 18, 42, 42), region);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_TRUE(Zoom().backgroundFile.Empty());

  SavePixelZoomBackground();
  const std::string damaged(Zoom().backgroundFile.View());
  const std::string bytes = testing::ReadFileBytes(damaged);
  testing::WriteFileBytes(damaged, bytes.substr(0, bytes.size() / 2));
  DeviceFillRect(0, 0, 100, 100, 0);
  RestorePixelZoomBackground();
  EXPECT_EQ(Picture(18, 18, 42, 42).find_first_not_of(".\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(damaged));
  EXPECT_EQ(std::string(Zoom().backgroundFile.View()), damaged);
  DiscardPixelZoomBackground();
  EXPECT_FALSE(fs::exists(damaged));
  EXPECT_TRUE(Zoom().backgroundFile.Empty());
}

// Opening keeps what the window and its frames cover, closing puts it back exactly, with the
// stretch blits and without them; switching the zoom off closes the window.
TEST_F(PixelZoom, ClosingTheWindowPutsTheCoveredPixelsBackExactly) {
  FillPattern(0, 0, 200, 200);
  Zoom().driverZoom = 0;
  Zoom().scale = 4;
  SetPixelZoomRect(50, 60, 130, 140);
  const std::string before = Picture(40, 50, 140, 150);
  for (const bool stretch : {true, false}) {
    h.display.device.EntryTable()->canStretch = stretch;
    SetPixelZoomOn(true);
    TPixelZoomPort& port = PixelZoomPort();
    EXPECT_TRUE(port.PixelZoomExists());
    port.OpenPixelZoom(48, 58, 132, 142);
    EXPECT_TRUE(port.PixelZoomShown());
    port.MagnifyPixelZoom(20, 20);
    EXPECT_NE(Picture(40, 50, 140, 150), before);
    port.ClosePixelZoom();
    EXPECT_FALSE(port.PixelZoomShown());
    EXPECT_EQ(Picture(40, 50, 140, 150), before) << stretch;
    port.OpenPixelZoom(48, 58, 132, 142);
    port.MagnifyPixelZoom(20, 20);
    port.SetPixelZoomOn(false);
    EXPECT_FALSE(port.PixelZoomShown());
    EXPECT_EQ(Picture(40, 50, 140, 150), before) << stretch;
  }
  // Both ways kept the pixels in memory: no file was made.
  if (fs::exists(platform::PrivateFolder())) {
    for (const auto& entry : fs::directory_iterator(platform::PrivateFolder())) {
      EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
    }
  }
}

// Mode 1094: two corners 100 x 40 pixels apart give the 40 x 40 square at the corner of the smaller
// x and y, in either order, the drawing window's device origin added; Shift+F10 at the second
// corner asks for the first again, at the first it leaves.
TEST_F(PixelZoom, TwoCornersPlaceASquareWindowOnTheShorterSide) {
  ZoomTable().SetCurrentFactor(1);
  ZoomTable().SetOrigin(0, 0);
  const TRect16& window = Sys().screenAreas[kAreaDrawingWindow];
  const struct {
    float x1, y1, x2, y2;
  } cases[] = {{10, 20, 110, 60}, {110, 60, 10, 20}, {110, 20, 10, 60}};
  for (const auto& c : cases) {
    SetPixelZoomRect(150, 120, 250, 220);
    h.Point(c.x1, c.y1);
    h.Key(kBackKey);  // back to the first corner
    h.Point(c.x1, c.y1);
    h.Point(c.x2, c.y2);
    h.Key(kBackKey);
    h.Run(1094);
    std::array<int, 4> stored{};
    GetPixelZoomRect(stored[0], stored[1], stored[2], stored[3]);
    EXPECT_EQ(stored, (std::array<int, 4>{window.left + 10, window.top + 20, window.left + 50, window.top + 60}))
        << c.x1 << " " << c.y1;
  }
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// An image slot of the drawing window, where the pointer opens the pixel zoom.
class FakeImageSlot final : public testing::TPortFake<TImageSlotAreaPort> {
 public:
  bool ImageSlotArea(int slot, TIntRect& rect) override {
    if (slot != 1) return false;
    rect = {300, 100, 200, 200};
    return true;
  }
};

// The zoom as the event layer drives it, seen through a window onto the display's port: what the
// window showed when it magnified, and whether it was shown then.
class ZoomWatch final : public testing::TPortFake<TPixelZoomPort> {
 public:
  explicit ZoomWatch(TPixelZoomPort& real) : real_(real) {}
  bool PixelZoomExists() override { return real_.PixelZoomExists(); }
  bool PixelZoomShown() override { return real_.PixelZoomShown(); }
  void MagnifyPixelZoom(int x, int y) override {
    real_.MagnifyPixelZoom(x, y);
    magnified.push_back(PixelZoom::Picture(20, 20, 120, 120));
  }
  void FollowPixelZoom(int x, int y) override { real_.FollowPixelZoom(x, y); }
  void OpenPixelZoom(int x1, int y1, int x2, int y2) override {
    ++opened;
    real_.OpenPixelZoom(x1, y1, x2, y2);
  }
  void ClosePixelZoom() override {
    ++closed;
    real_.ClosePixelZoom();
  }
  bool PixelZoomOn() override { return real_.PixelZoomOn(); }
  void SetPixelZoomOn(bool on) override { real_.SetPixelZoomOn(on); }
  std::int16_t PixelZoomScale() override { return real_.PixelZoomScale(); }
  void SetPixelZoomScale(std::int16_t scale) override { real_.SetPixelZoomScale(scale); }
  bool PixelZoomDrawnByDriver() override { return real_.PixelZoomDrawnByDriver(); }
  std::vector<std::string> magnified;
  int opened = 0, closed = 0;

 private:
  TPixelZoomPort& real_;
};

TEST_F(PixelZoom, OverAnImageSlotTheEventLayerOpensMagnifiesAndClosesTheWindow) {
  FakeImageSlot slot;
  ZoomWatch watch(PixelZoomPort());
  FillPattern(0, 0, kZoomScreenWidth - 1, kZoomScreenHeight - 1);
  Zoom().driverZoom = 0;
  SetPixelZoomRect(20, 20, 120, 120);
  Zoom().scale = 2;
  SetPixelZoomOn(true);
  const std::string before = Picture(10, 10, 130, 130);
  // Into the slot (pixels from the top of the screen), about in it, and out again; then the
  // point input that waited is left.
  h.Raw().Move(0, 400, kZoomScreenHeight - 200).Then().Move(0, 420, kZoomScreenHeight - 180).Then().Move(0, 100, kZoomScreenHeight - 400).Then();
  h.Key(kBackKey);
  h.Run(1094);
  const TEventRegion& zoom = EventLayer()->tree.Node(kRegionPixelZoom);
  EXPECT_TRUE(zoom.state & kRegionVisible);  // the window's region, its frames included
  EXPECT_EQ(zoom.x, 18);
  EXPECT_EQ(zoom.width, 105);
  EXPECT_GE(watch.opened, 1);
  ASSERT_FALSE(watch.magnified.empty());
  EXPECT_NE(watch.magnified.back(), Picture(20, 20, 120, 120));
  EXPECT_GE(watch.closed, 1);
  EXPECT_EQ(Picture(10, 10, 130, 130), before);
  EXPECT_FALSE(PixelZoomWindowShown());
}

}  // namespace
}  // namespace kv
