#include "output/hardcopy/screen_hardcopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/testing/display_harness.h"
#include "display/views/panes.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "output/plot/plot_stream.h"
#include "platform/pictures/bmp_file.h"
#include "platform/desktop/clipboard.h"
#include "platform/devices/print_library.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The stored golden bitmap has this size, so a change here needs a new one.
constexpr int kCopyWidth = 32, kCopyHeight = 24;

// A black screen with a white box (4..11, 4..9) and a red bar (20..25, 2..20), y upward.
struct ScreenHardcopy : ::testing::Test {
  testing::TDisplayHarness h{kCopyWidth, kCopyHeight};
  testing::TTempFolder folder{"kv_hardcopy"};

  ScreenHardcopy() {
    // The red is dark enough to fall on the black side of the two-colour limit, so in the inverted
    // copy the bar turns white together with the background and only the box is black.
    DeviceSetPaletteRGB(0, 0, 0, 0);
    DeviceSetPaletteRGB(1, 255, 255, 255);
    DeviceSetPaletteRGB(2, 200, 0, 0);
    DeviceFillRect(0, 0, kCopyWidth - 1, kCopyHeight - 1, 0);
    DeviceFillRect(4, 4, 11, 9, 1);
    DeviceFillRect(20, 2, 25, 20, 2);
  }

  // The device's pixels of x1..x2, y2 down to y1, as a bitmap reads them.
  static std::vector<std::uint8_t> Shown(int x1, int y1, int x2, int y2) {
    std::vector<std::uint8_t> out;
    // Device rows count upward and bitmap rows downward, hence the descending loop; a copy that
    // came out upside down would not match.
    for (int y = y2; y >= y1; --y) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(x2 - x1 + 1));
      EXPECT_TRUE(DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y),
                                static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y), row));
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  platform::TBmpImage ReadBack(const std::string& name) const {
    platform::TBmpImage image;
    EXPECT_TRUE(platform::DecodeBmp(folder.Read(name), image)) << name;
    return image;
  }
};

TEST_F(ScreenHardcopy, ARectangleInAnyOrderOrReachingBeyondTheScreenCopiesWhatLiesOnIt) {
  // The first four cases name one rectangle by different corners and must give the same picture.
  // In the last, 18..40 is cut at 31, which leaves 14 columns.
  const struct {
    const char* what;
    int left, top, right, bottom;
    int x1, y1, x2, y2;  // what is copied
  } cases[] = {
      {"in order", 2, 3, 13, 10, 2, 3, 13, 10},
      {"right to left", 13, 3, 2, 10, 2, 3, 13, 10},
      {"top to bottom", 2, 10, 13, 3, 2, 3, 13, 10},
      {"both reversed", 13, 10, 2, 3, 2, 3, 13, 10},
      {"beyond every edge", -50, -9, 400, 300, 0, 0, kCopyWidth - 1, kCopyHeight - 1},
      {"beyond the right edge", 18, 0, 40, 5, 18, 0, kCopyWidth - 1, 5},
  };
  for (const auto& c : cases) {
    const std::string name = folder.Path("copy.bmp");
    ASSERT_EQ(HardcopyScreenArea(c.left, c.top, c.right, c.bottom, kHardcopyToBitmapFile, name, {}), 0) << c.what;
    const platform::TBmpImage image = ReadBack("copy.bmp");
    EXPECT_EQ(image.width, c.x2 - c.x1 + 1) << c.what;
    EXPECT_EQ(image.height, c.y2 - c.y1 + 1) << c.what;
    EXPECT_EQ(image.bitsPerPixel, 8) << c.what;
    EXPECT_EQ(image.pixels, Shown(c.x1, c.y1, c.x2, c.y2)) << c.what;
    ASSERT_EQ(image.palette.size(), 256u);
    // Proves that the palette comes from the device and is stored as red, green, blue.
    EXPECT_EQ(image.palette[2], (std::array<std::uint8_t, 3>{200, 0, 0})) << c.what;
  }
  // Nothing of it on the screen: no file, and no failure.
  EXPECT_EQ(HardcopyScreenArea(100, 100, 200, 200, kHardcopyToBitmapFile, folder.Path("none.bmp"), {}), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("none.bmp")));
}

TEST_F(ScreenHardcopy, AMonochromeInvertedCopyIsTheGoldenTwoColourBitmap) {
  THardcopyOptions options;
  options.monochrome = true;
  options.inverted = true;
  ASSERT_EQ(HardcopyScreen(kHardcopyToBitmapFile, folder.Path("mono.bmp"), GetHardcopyMode(), options), 0);
  const std::string golden =
      testing::ReadFileBytes(testing::SourceDir() + "/output/testdata/hardcopy_mono_inverted.bmp");
  ASSERT_FALSE(golden.empty());
  // Compared byte by byte, so a change in the file's header or row padding fails here as well as a
  // wrong pixel.
  EXPECT_EQ(folder.Read("mono.bmp"), golden);

  // Inverted alone keeps the indices and inverts the colours they show.
  options.monochrome = false;
  // HardcopyScreen ignores the mode argument, so 0 does as well as GetHardcopyMode above.
  ASSERT_EQ(HardcopyScreen(kHardcopyToBitmapFile, folder.Path("inv.bmp"), 0, options), 0);
  const platform::TBmpImage inverted = ReadBack("inv.bmp");
  EXPECT_EQ(inverted.pixels, Shown(0, 0, kCopyWidth - 1, kCopyHeight - 1));
  // Each component is taken from 255: 200 becomes 55 and 0 becomes 255.
  EXPECT_EQ(inverted.palette[2], (std::array<std::uint8_t, 3>{55, 255, 255}));
}

TEST_F(ScreenHardcopy, TheWindowVariantsCopyTheirRectanglesOrAnswerMinusOneWithoutOne) {
  // In device terms 1 is the lower edge and 10 the upper one.
  Sys().screenAreas[kAreaDrawingWindow] = TRect16{2, 1, 13, 10};
  // Besides refusing the second pane, this makes HardcopyDrawingWindow use the drawing window
  // whatever area is active.
  PaneLayout().on = 0;
  EXPECT_EQ(HardcopySecondPane(kHardcopyToBitmapFile, folder.Path("pane.bmp"), 0, {}), -1);
  // The rectangle itself could be copied, so the refusal can only come from the flag.
  THardcopyWindow hidden{false, TRect16{0, 0, 5, 5}};
  EXPECT_EQ(HardcopyWindow(hidden, kHardcopyToBitmapFile, folder.Path("window.bmp"), 0, {}), -1);
  // The answer -1 has to mean that no file was started either.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Dir()));

  ASSERT_EQ(HardcopyDrawingWindow(kHardcopyToBitmapFile, folder.Path("drawing.bmp"), 0, {}), 0);
  EXPECT_EQ(ReadBack("drawing.bmp").pixels, Shown(2, 1, 13, 10));
  // Relative to the window's top-left corner (2, 10), y downward: (1, 1) to (4, 3) is 3..6, 7..9.
  ASSERT_EQ(HardcopyRect(1, 1, 4, 3, kHardcopyToBitmapFile, folder.Path("rect.bmp"), 0, {}), 0);
  EXPECT_EQ(ReadBack("rect.bmp").pixels, Shown(3, 7, 6, 9));
  const THardcopyWindow shown{true, TRect16{20, 0, 22, 3}};
  ASSERT_EQ(HardcopyWindow(shown, kHardcopyToBitmapFile, folder.Path("window.bmp"), 0, {}), 0);
  EXPECT_EQ(ReadBack("window.bmp").pixels, Shown(20, 0, 22, 3));

  PaneLayout().on = 1;
  PaneLayout().column = TRect16{24, 0, 31, 23};
  ASSERT_EQ(HardcopySecondPane(kHardcopyToBitmapFile, folder.Path("pane.bmp"), 0, {}), 0);
  EXPECT_EQ(ReadBack("pane.bmp").pixels, Shown(24, 0, 31, 23));
  // The layout is shared state, so it is switched off again after use.
  PaneLayout().on = 0;
}

TEST_F(ScreenHardcopy, TheModeWordCarriesTheValueAndTheKind) {
  // Kinds 2 to 4 give a low word of 1 to 3, while 1 and 5 lie just outside that range and give 0.
  // The value of -1 checks that its sign does not spill into the low word.
  const struct {
    std::int16_t value, kind;
    std::int32_t mode;
  } cases[] = {{0, 0, 0}, {7, 2, 0x70001}, {7, 3, 0x70002}, {1, 4, 0x10003}, {1, 5, 0x10000}, {-1, 1, -65536}};
  for (const auto& c : cases) {
    Dev().hardCopyValue = c.value;
    Dev().hardCopyKind = c.kind;
    EXPECT_EQ(GetHardcopyMode(), c.mode) << c.value << " " << c.kind;
  }
}

TEST_F(ScreenHardcopy, TheClipboardGetsTheBitmap) {
  platform::THeadlessClipboard clipboard;
  platform::TClipboard* before = platform::InstallClipboard(&clipboard);
  THardcopyOptions options;
  options.monochrome = true;
  EXPECT_EQ(HardcopyScreenArea(4, 4, 11, 9, kHardcopyToClipboard, "", options), 0);
  // The installed pointer refers to a local object, so the former clipboard must be back before
  // this test returns.
  platform::InstallClipboard(before);
  EXPECT_EQ(clipboard.writes, 1);
  EXPECT_EQ(clipboard.image.bitsPerPixel, 1);
  // The rectangle is exactly the white box, 8 by 6 pixels, so each one must be index 1.
  EXPECT_EQ(clipboard.image.pixels, std::vector<std::uint8_t>(8 * 6, 1));
}

TEST_F(ScreenHardcopy, ThePrinterRouteAlwaysEndsItsJob) {
  // EndPrinting closes each expected list with the status that is also the answer. A job that does
  // not start prints no bitmap, and without a driver StartPrinting is not called at all.
  const struct {
    const char* what;
    int bound, start, print;
    int answer;
    std::vector<std::string> calls;
  } cases[] = {
      {"printed", 0, 0, 0, 0, {"StartPrinting 3 3 600 PLAN " + GetPath(9), "bmpOut 1 0 8x6", "EndPrinting 0"}},
      {"the bitmap print fails", 0, 0, 4, 4,
       {"StartPrinting 3 3 600 PLAN " + GetPath(9), "bmpOut 1 0 8x6", "EndPrinting 4"}},
      {"the job does not start", 0, 1, 0, 1, {"StartPrinting 3 3 600 PLAN " + GetPath(9), "EndPrinting 1"}},
      {"no driver module", 1, 0, 0, 1, {"EndPrinting 1"}},
  };
  Sys().drawingName = "PLAN";
  PlotStreamState().PlotResolution = 600;
  THardcopyOptions options;
  options.printerFlag = 1;
  options.printSize = 3;
  for (const auto& c : cases) {
    // A new library for each case, so its list of calls starts empty.
    platform::THeadlessPrintLibrary library;
    library.startAnswer = c.start;
    library.bmpOutAnswer = c.print;
    platform::TPrintLibrary* before = platform::InstallPrintLibrary(&library);
    const int bound = c.bound;
    // The unary plus turns each lambda into a plain function pointer, which gives both arms one
    // type.
    PlotStreamState().bindDriver = bound ? +[] { return 1; } : +[] { return 0; };
    EXPECT_EQ(HardcopyScreenArea(4, 4, 11, 9, kHardcopyToPrinter, "", options), c.answer) << c.what;
    platform::InstallPrintLibrary(before);
    EXPECT_EQ(library.Calls(), c.calls) << c.what;
  }
  // Null makes the printer route load its driver through LoadPlotDriver again.
  PlotStreamState().bindDriver = nullptr;
}

TEST_F(ScreenHardcopy, TheConsoleTextIsTwoThousandBytesWithoutLineEnds) {
  testing::FakeTextConsole console;
  ASSERT_EQ(SaveCrtScreenToText(folder.Path("empty.txt")), 0);
  // The fake console starts out blank, so the file is 80 times 25 spaces.
  EXPECT_EQ(folder.Read("empty.txt"), std::string(2000, ' '));

  // Cell (column, row) is at (row - 1) * 80 + column - 1. The neighbours 79 and 80 would be pushed
  // apart by a line end, and the last cell holds a byte above 127 that must arrive unchanged.
  console.screen[0] = 'A';          // (1, 1)
  console.screen[79] = 'B';         // (80, 1)
  console.screen[80] = 'C';         // (1, 2)
  console.screen[1999] = '\xB2';    // (80, 25)
  ASSERT_EQ(SaveCrtScreenToText(folder.Path("text.txt")), 0);
  EXPECT_EQ(folder.Read("text.txt"), console.screen);
}

TEST_F(ScreenHardcopy, AWriteThatFailsLeavesNothingBehind) {
  // A folder that already bears the target's name makes the write fail, just as the missing parent
  // folder does for the other name.
  std::filesystem::create_directory(folder.Path("taken.bmp"));
  for (const char* name : {"missing/copy.bmp", "taken.bmp"}) {
    EXPECT_EQ(SaveScreenAreaToBitmap(0, 0, 5, 5, false, false, folder.Path(name)), kHardcopyWriteFailed) << name;
    EXPECT_EQ(SaveCrtScreenToText(folder.Path(name)), kHardcopyWriteFailed) << name;
    EXPECT_EQ(HardcopyScreenArea(0, 0, 5, 5, kHardcopyToBitmapFile, folder.Path(name), {}), kHardcopyWriteFailed)
        << name;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    names.push_back(entry.path().filename().string());
  }
  // The exact list would also show a temporary file that had been left behind.
  EXPECT_EQ(names, (std::vector<std::string>{"taken.bmp"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path("taken.bmp")));
}

}  // namespace
}  // namespace kv
