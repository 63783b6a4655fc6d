#include "display/devices/gdt_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/devices/headless_window.h"
#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using TLog = const char* (*)();

// A VEZUR32 device opened on a headless window and made the current graphics device.
struct OpenDevice {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  THeadlessWindow window;
  TGdtDevice device;
  std::int16_t status = -1;

  OpenDevice(int width, int height) : window(width, height), device(window.Id()) {
    EXPECT_TRUE(device.LoadGraphicsDriver("VEZUR32"));
    SetCurrentGraphicsDevice(&device);
    std::uint8_t flag = 0;
    DeviceInit(0, 0, 0, 0, 0, status, &flag, 0, 0);
  }
};

TEST(GdtDevice, OpensOnItsOwnWindowAndShowsTheImageWithTheCursorsOverIt) {
  OpenDevice o(16, 8);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.device.IsOpen());
  std::int16_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  DeviceQueryPageResolution(0, x1, y1, x2, y2);
  EXPECT_EQ(x2, 15);
  EXPECT_EQ(y2, 7);
  DeviceSetPaletteRGB(5, 255, 0, 0);
  EXPECT_EQ(o.device.PaletteColour(5), 255);

  o.device.BeginDraw();
  DeviceFillRect(0, 0, 15, 7, 2);
  DeviceLine(0, 3, 15, 3, 5);
  const int repaintsBefore = o.window.repaintCount;
  o.device.EndDraw();
  EXPECT_EQ(o.window.repaintCount, repaintsBefore + 1);  // one repaint for the whole batch

  DeviceCrossCursor(8, 6, 4, 4, 9, 0, 0, 0, 0, 0);
  o.device.Paint();
  EXPECT_EQ(o.window.showCount, 1);
  EXPECT_EQ(o.window.ShownPixel(0, 3), 5);
  EXPECT_EQ(o.window.ShownPixel(0, 0), 2);
  EXPECT_EQ(o.window.ShownPixel(8, 7), 9);  // the cross-hair is shown...
  std::vector<std::uint8_t> bits(1);
  ASSERT_TRUE(DeviceGetBits(8, 7, 8, 7, bits));
  EXPECT_EQ(bits[0], 2);  // ...but never drawn into the image
  EXPECT_EQ(o.window.palette[5 * 3], 255);
  DeviceRemoveCrossCursor();
  o.device.Paint();
  EXPECT_EQ(o.window.ShownPixel(8, 7), 2);

  // A larger window: the image follows, every pixel keeping its place.
  o.window.Resize(20, 10);
  o.device.AdoptActiveRect();
  std::int16_t ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
  DeviceGetActiveRect(ax1, ay1, ax2, ay2);
  EXPECT_EQ(ax2, 19);
  EXPECT_EQ(ay2, 9);
  o.device.Paint();
  EXPECT_EQ(o.window.shownWidth, 20);
  EXPECT_EQ(o.window.ShownPixel(0, 3), 5);
  EXPECT_EQ(o.window.ShownPixel(19, 9), 0);
  EXPECT_TRUE(o.boxes.boxes.empty());
}

// Sizes that shrink, grow and do both at once: every pixel the old and new page share keeps its
// colour, every other pixel of the new page is 0, on each side and at each corner.
TEST(GdtDevice, ANewWindowSizeKeepsEveryPixelTheTwoPagesShare) {
  OpenDevice o(9, 7);
  const auto colour = [](int x, int y) { return std::int16_t((x * 7 + y * 3) % 250 + 1); };
  std::vector<std::vector<std::int16_t>> model(9, std::vector<std::int16_t>(7));
  for (int x = 0; x < 9; ++x) {
    for (int y = 0; y < 7; ++y) {
      DeviceLine(std::int16_t(x), std::int16_t(y), std::int16_t(x), std::int16_t(y), colour(x, y));
      model[std::size_t(x)][std::size_t(y)] = colour(x, y);
    }
  }
  struct TSize {
    int width, height;
  };
  for (const TSize size : {TSize{5, 4}, TSize{12, 9}, TSize{3, 11}, TSize{14, 2}, TSize{1, 1}, TSize{9, 7}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    o.window.Resize(size.width, size.height);
    o.device.AdoptActiveRect();
    model.resize(std::size_t(size.width));
    for (auto& column : model) column.resize(std::size_t(size.height), 0);
    for (int x = 0; x < size.width; ++x) {
      for (int y = 0; y < size.height; ++y) {
        std::vector<std::uint8_t> bits(1);
        ASSERT_TRUE(DeviceGetBits(std::int16_t(x), std::int16_t(y), std::int16_t(x), std::int16_t(y), bits));
        EXPECT_EQ(bits[0], model[std::size_t(x)][std::size_t(y)]) << x << "," << y;
      }
    }
  }
}

// The window repaints what a line changed: the rectangle of its two ends whichever way it runs,
// and for a batch the rectangle of everything drawn in it.
TEST(GdtDevice, ALineAsksForTheRectangleOfItsEndsToBeRepainted) {
  OpenDevice o(16, 8);
  struct TCase {
    std::int16_t x1, y1, x2, y2;
  };
  for (const TCase& c : {TCase{2, 1, 9, 5}, TCase{9, 5, 2, 1}, TCase{2, 5, 9, 1}, TCase{9, 1, 2, 5},
                         TCase{3, 4, 12, 4}, TCase{7, 6, 7, 0}, TCase{5, 5, 5, 5}, TCase{0, 7, 15, 0}}) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    const int before = o.window.repaintCount;
    DeviceLine(c.x1, c.y1, c.x2, c.y2, 5);
    EXPECT_EQ(o.window.repaintCount, before + 1);
    EXPECT_EQ(o.window.repaintX1, std::min(c.x1, c.x2));
    EXPECT_EQ(o.window.repaintY1, std::min(c.y1, c.y2));
    EXPECT_EQ(o.window.repaintX2, std::max(c.x1, c.x2));
    EXPECT_EQ(o.window.repaintY2, std::max(c.y1, c.y2));
  }
  o.device.BeginDraw();
  DeviceLine(9, 5, 6, 2, 3);
  DeviceLine(11, 3, 10, 6, 3);
  DeviceFillRect(4, 4, 8, 4, 2);
  o.device.EndDraw();
  EXPECT_EQ(o.window.repaintX1, 4);
  EXPECT_EQ(o.window.repaintY1, 2);
  EXPECT_EQ(o.window.repaintX2, 11);
  EXPECT_EQ(o.window.repaintY2, 6);
}

TEST(GdtDevice, PaintCopiesItsOwnImageAndLeavesAnotherDeviceSelected) {
  OpenDevice o(8, 8);
  DeviceFillRect(0, 0, 7, 7, 4);
  THeadlessWindow previewWindow(4, 4);
  TGdtDevice preview(previewWindow.Id());
  ASSERT_TRUE(preview.LoadGraphicsDriver("VEZUR32"));
  std::int16_t status = -1;
  const std::int32_t previewNumber = preview.Init(0, 0, 0, 10, 10, status, nullptr, 0, 0);
  EXPECT_NE(previewNumber, o.device.DeviceNumber());
  preview.FillRect(0, 0, 3, 3, 6);

  o.device.Paint();
  EXPECT_EQ(o.window.ShownPixel(1, 1), 4);
  EXPECT_EQ(o.device.EntryTable()->GETDRIVERNUM(), previewNumber);
  o.device.SelectDevice(-1);
  EXPECT_EQ(o.device.EntryTable()->GETDRIVERNUM(), o.device.DeviceNumber());
}

TEST(GdtDevice, BeforeOpeningPaintDoesNothingAndAWindowlessDeviceFailsToOpen) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  THeadlessWindow window(8, 8);
  TGdtDevice device(window.Id());
  device.Paint();  // not even loaded
  ASSERT_TRUE(device.LoadGraphicsDriver("VEZUR32"));
  device.Paint();
  device.RealizePalette();
  EXPECT_EQ(window.showCount, 0);

  TGdtDevice orphan(platform::NewWindowId());  // a window nobody registered
  ASSERT_TRUE(orphan.LoadGraphicsDriver("VEZUR32"));
  std::int16_t status = 0;
  orphan.Init(0, 0, 0, 0, 0, status, nullptr, 0, 0);
  EXPECT_EQ(status, 1);
}

TEST(GdtDevice, RedrawFiresOnResizeOnlyWhenItTurnsTrue) {
  testing::FreshContext fresh;
  TGdtDevice device;
  int fired = 0;
  device.SetOnResize([&](TGdtDevice& sender) {
    EXPECT_EQ(&sender, &device);
    ++fired;
  });
  device.SetRedraw(false);
  device.Resized();
  EXPECT_EQ(fired, 0);
  device.SetRedraw(true);
  device.SetRedraw(true);
  EXPECT_EQ(fired, 1);
  device.Resized();
  EXPECT_EQ(fired, 2);
}

TEST(GdtDevice, AMandatoryOnlyDriverKeepsTheLow16BitsAndOffersNoStretchOrPolygon) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGdtDevice device;
  ASSERT_TRUE(device.LoadGraphicsDriver("GDTTEST.DLL"));
  SetCurrentGraphicsDevice(&device);
  auto log = reinterpret_cast<TLog>(device.EntryTable()->GetEntryPoint("GDTTEST_LOG", false));
  ASSERT_NE(log, nullptr);
  reinterpret_cast<void (*)()>(device.EntryTable()->GetEntryPoint("GDTTEST_CLEAR", false))();
  EXPECT_FALSE(DeviceCanStretch());
  EXPECT_FALSE(DeviceCanFillPolygon());

  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DeviceQueryPageResolution(0, x1, y1, x2, y2);
  EXPECT_EQ(x2, 639);  // the driver wrote 0x10000 + 639
  EXPECT_EQ(device.PaletteColour(3), 3 + 256 * 0xFF + 65536 * 2);
  // The optional calls do nothing: no clip, begin or end of drawing, no stretch, no polygon.
  device.CreateClipRect(0, 0, 9, 9);
  device.BeginDraw();
  device.EndDraw();
  DevicePolygon(0, nullptr, nullptr, 0, 1);
  EXPECT_EQ(DeviceStretchBlt(1, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, 0), 0);

  // A rectangle larger than the buffer is refused before the driver sees it.
  std::vector<std::uint8_t> buffer(6);
  EXPECT_FALSE(DeviceGetBits(0, 2, 2, 0, buffer));  // 3 x 3 into 6
  EXPECT_FALSE(DevicePutBits(3, 0, 2, 0, buffer));  // right of left
  EXPECT_TRUE(DeviceGetBits(0, 1, 2, 0, buffer));
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(std::string(log()), "QPGRES 0;QPALRGB 3;GETBITS 0 1 2 0;");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(GdtDevice, WithoutACurrentDeviceTheForwardingProceduresDoNothing) {
  testing::FreshContext fresh;
  DeviceLine(0, 0, 1, 1, 1);
  std::int16_t status = 5;
  EXPECT_EQ(DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0), -1);
  EXPECT_EQ(status, 5);
  std::vector<std::uint8_t> buffer(4);
  EXPECT_FALSE(DeviceGetBits(0, 0, 1, 0, buffer));
  EXPECT_FALSE(DeviceCanStretch());
}

TEST(GdtDevice, StretchBlitCopiesThePageIntoAMemoryImageAndBack) {
  OpenDevice o(4, 4);
  DeviceSetPaletteRGB(3, 10, 20, 30);
  DeviceFillRect(0, 2, 1, 3, 3);  // the top-left quarter
  std::vector<std::uint8_t> memory(2 * 2 * 4, 0xFF);
  gdt::TImageDescriptor image{2, 2, 8, 32, memory.data()};
  constexpr std::int32_t kSrcCopy = 0x00CC0020;
  ASSERT_TRUE(DeviceCanStretch());
  EXPECT_EQ(DeviceStretchBlt(1, 0, 0, 2, 2, &image, 0, 0, 4, 4, kSrcCopy), 1);
  std::uint32_t topLeft = 0, bottomRight = 0;
  std::memcpy(&topLeft, memory.data(), 4);
  std::memcpy(&bottomRight, memory.data() + 12, 4);
  EXPECT_EQ(topLeft, 0x0A141Eu);
  EXPECT_EQ(bottomRight, 0u);

  DeviceFillRect(0, 0, 3, 3, 0);
  EXPECT_EQ(DeviceStretchBlt(0, 0, 0, 4, 4, &image, 0, 0, 2, 2, kSrcCopy), 1);
  std::vector<std::uint8_t> bits(16);
  ASSERT_TRUE(DeviceGetBits(0, 3, 3, 0, bits));
  EXPECT_EQ(bits[0], 3);   // top-left back in its palette colour
  EXPECT_EQ(bits[15], 0);  // bottom-right black
}

// Rows of bits that reach past the page: only the page's part is written, the rest reads as 0 and
// the buffer's rows stay in step with the page's.
TEST(GdtDevice, BitsPastThePageEdgesAreCutRowByRow) {
  OpenDevice o(4, 3);
  DeviceFillRect(0, 0, 3, 2, 9);
  // 6 x 5 from (-1, 3) down to (4, -1): a border of 1 all round the page.
  std::vector<std::uint8_t> rows(30);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i + 1);
  ASSERT_TRUE(DevicePutBits(-1, 3, 4, -1, rows));
  std::vector<std::uint8_t> page(12);
  ASSERT_TRUE(DeviceGetBits(0, 2, 3, 0, page));
  EXPECT_EQ(page, (std::vector<std::uint8_t>{8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23}));
  std::vector<std::uint8_t> back(30, 0xEE);
  ASSERT_TRUE(DeviceGetBits(-1, 3, 4, -1, back));
  std::vector<std::uint8_t> want(30, 0);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c) want[std::size_t(r * 6 + c)] = rows[std::size_t(r * 6 + c)];
  EXPECT_EQ(back, want);
  // Wholly outside: nothing changes.
  ASSERT_TRUE(DevicePutBits(5, 2, 6, 0, rows));
  ASSERT_TRUE(DeviceGetBits(0, 2, 3, 0, page));
  EXPECT_EQ(page[3], 11);
}

TEST(GdtDevice, TextIsDrawnInTheDeviceFontCellByCell) {
  OpenDevice o(64, 24);
  std::int16_t cellWidth = 0, cellHeight = 0;
  DeviceSelectTextFont(0);
  DeviceQueryTextResolution(0, cellWidth, cellHeight);
  ASSERT_GT(cellWidth, 4);
  EXPECT_EQ(cellHeight, 16);
  const int w = cellWidth;
  auto inkIn = [&](int left, int colour) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w * 16));
    EXPECT_TRUE(DeviceGetBits(static_cast<std::int16_t>(left), 19, static_cast<std::int16_t>(left + w - 1), 4, bits));
    int n = 0;
    for (const std::uint8_t b : bits) n += b == colour;
    return n;
  };
  DeviceFillRect(0, 0, 63, 23, 7);
  // "A", a space and CP852's c with caron: the space has no ink, the letters have.
  DeviceText(0, 4, "A \x9F", 12, 3, 1, 0);
  EXPECT_GT(inkIn(0, 12), 10);
  EXPECT_EQ(inkIn(w, 12), 0);
  EXPECT_EQ(inkIn(w, 3), w * 16);  // flag 1 fills the cell with the background
  EXPECT_GT(inkIn(2 * w, 12), 10);
  std::vector<std::uint8_t> before(64 * 24), after(64 * 24);
  ASSERT_TRUE(DeviceGetBits(0, 23, 63, 0, before));
  DeviceSetDrawMode(1);
  DeviceText(20, 2, "Xy", 5, 0, 0, 0);
  DeviceText(20, 2, "Xy", 5, 0, 0, 0);
  DeviceSetDrawMode(0);
  ASSERT_TRUE(DeviceGetBits(0, 23, 63, 0, after));
  EXPECT_EQ(after, before);  // twice in exclusive-or leaves nothing
}

TEST(GdtDevice, ThePaletteGoesIntoTheDeviceUpToItsSize) {
  OpenDevice o(4, 4);
  Sys().devicePaletteSize = 16;
  SetPaletteRed(3, 200);
  SetPaletteRed(20, 100);
  LoadPaletteIntoDevice();
  EXPECT_EQ(o.device.PaletteColour(3) & 0xFF, 200);
  EXPECT_EQ(o.device.PaletteColour(20), 0);  // beyond the device's size
}

}  // namespace
}  // namespace kv
