#include "display/devices/gdt_dll_case.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "display/devices/headless_window.h"
#include "drivers/kvdevice32/kvdevice32.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using TLog = const char* (*)();

TEST(GdtDllCase, AMandatoryOnlyDriverBindsAndItsOptionalEntriesDoNothing) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase driver("GDTTEST.DLL");
  ASSERT_TRUE(driver.Load());
  EXPECT_TRUE(driver.complete);
  EXPECT_FALSE(driver.canPolygon);
  EXPECT_FALSE(driver.canStretch);
  EXPECT_FALSE(driver.canBand);
  EXPECT_TRUE(boxes.boxes.empty());
  auto log = reinterpret_cast<TLog>(driver.GetEntryPoint("GDTTEST_LOG", false));
  ASSERT_NE(log, nullptr);
  reinterpret_cast<void (*)()>(driver.GetEntryPoint("GDTTEST_CLEAR", false))();

  driver.LN(1, 2, 3, 4, 5);
  driver.SDRWMODE(1);
  // The optional entries the driver lacks are stand-ins that do nothing (and reach nothing).
  driver.CPYMEM2SCR();
  driver.POLYGN(1, nullptr, nullptr, 0, 3);
  driver.CREATECLIPRECT(0, 0, 10, 10);
  driver.BEGINDRAW();
  driver.SETDRIVERNUM(2);
  EXPECT_EQ(driver.GETDRIVERNUM(), -1);
  EXPECT_EQ(driver.STRETCHBITBLT(0, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, 0), 0);
  EXPECT_EQ(std::string(log()), "LN 1 2 3 4 5;SDRWMODE 1;");

  driver.Unload();
  EXPECT_EQ(driver.LN, nullptr);
  EXPECT_EQ(driver.CPYMEM2SCR, nullptr);
}

TEST(GdtDllCase, ADriverLackingAMandatoryEntryIsReportedOnceAndRefused) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase driver("gdttest_nogetbits");
  EXPECT_FALSE(driver.Load());
  EXPECT_FALSE(driver.Loaded());
  EXPECT_FALSE(driver.complete);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Funkce \"GETBITS\" v \"gdttest_nogetbits.dll\" nebyla nalezena.");
  EXPECT_EQ(driver.LN, nullptr);
}

// The page of a device read back as rows of characters, top row first: "." colour 0, else the
// colour's digit (in hex).
std::string Picture(TGDTDLLCase& d, int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height));
  d.GETBITS(0, height - 1, width - 1, 0, bytes.data());
  std::string out;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const int c = bytes[static_cast<std::size_t>(row * width + x)];
      out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
    }
    out += '\n';
  }
  return out;
}

TEST(Vezur32, DrawsLinesAndRectanglesInclusiveAndUndoesThemInExclusiveOr) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase d("VEZUR32");
  ASSERT_TRUE(d.Load());
  EXPECT_TRUE(d.complete);
  THeadlessWindow window(8, 6);
  const std::int32_t device = GDT_setGDTInfo(window.Id(), 0);
  d.SETDRIVERNUM(device);
  EXPECT_EQ(d.GETDRIVERNUM(), device);
  GDT_setGDTActRect(device);
  std::int32_t status = -1;
  std::uint8_t flag = 1;
  d.GINIT(0, 100, 100, 200, 200, &status, &flag);  // the rectangle is the pixel zoom's, not the page
  EXPECT_EQ(status, 0);
  EXPECT_EQ(flag, 0);
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  d.QPGRES(0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x2, 7);
  EXPECT_EQ(y2, 5);

  d.LN(0, 0, 7, 3, 2);
  d.BOX(1, 4, 4, 5, 300);  // a colour outside the palette draws as 1
  d.BAR(6, 5, 7, 4, 9);
  const std::string drawn = Picture(d, 8, 6);
  EXPECT_EQ(drawn,
            ".1111.99\n"  // a box two pixels high has no inside
            ".1111.99\n"
            "......22\n"
            "....22..\n"
            "..22....\n"
            "22......\n");
  d.SDRWMODE(1);
  for (int pass = 0; pass < 2; ++pass) {
    d.LN(7, 0, 0, 5, 5);
    d.BAR(0, 0, 7, 5, 15);
  }
  EXPECT_EQ(Picture(d, 8, 6), drawn);
  d.SDRWMODE(0);
  // Pixels written and read back as rows, the larger y first.
  std::uint8_t row[3] = {4, 5, 6};
  d.PUTBITS(2, 0, 4, 0, row);
  std::uint8_t back[3] = {};
  d.GETBITS(2, 0, 4, 0, back);
  EXPECT_EQ(back[2], 6);
  d.GCLOSE();
  GDT_ReleaseGDTInfo(device);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The window is shown the page, with the cross-hair over it while there is one; the cross-hair
// never reaches the page, and once it is gone the page alone shows again.
TEST(Vezur32, ShowsThePageWithItsCursorOverItAndThePageAloneWithout) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase d("VEZUR32");
  ASSERT_TRUE(d.Load());
  THeadlessWindow window(8, 6);
  const std::int32_t device = GDT_setGDTInfo(window.Id(), 0);
  d.SETDRIVERNUM(device);
  GDT_setGDTActRect(device);
  std::int32_t status = -1;
  std::uint8_t flag = 1;
  d.GINIT(0, 100, 100, 200, 200, &status, &flag);
  ASSERT_EQ(status, 0);
  d.LN(0, 0, 7, 0, 2);
  const auto shownRows = [&window] {
    std::string out;
    for (std::int32_t y = window.shownHeight - 1; y >= 0; --y) {
      for (std::int32_t x = 0; x < window.shownWidth; ++x) {
        const int c = window.ShownPixel(x, y);
        out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
      }
      out += '\n';
    }
    return out;
  };
  const std::string page = Picture(d, 8, 6);
  d.CPYMEM2SCR();
  EXPECT_EQ(shownRows(), page);
  d.CHCUR(3, 2, 2, 2, 7, 0, 0, 0, 0, 0);
  d.CPYMEM2SCR();
  EXPECT_EQ(shownRows(),
            "........\n"
            "........\n"
            "...7....\n"
            "..777...\n"
            "...7....\n"
            "22222222\n");
  EXPECT_EQ(Picture(d, 8, 6), page);
  d.RMCHCUR();
  d.CPYMEM2SCR();
  EXPECT_EQ(shownRows(), page);
  d.GCLOSE();
  GDT_ReleaseGDTInfo(device);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Threads drawing the same lines, boxes and bars each into a band of rows of their own leave the
// picture that drawing them once leaves, lines crossing the bands' edges and the page's included.
TEST(Vezur32, BandsDrawnByThreadsGiveThePictureDrawnOnce) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase d("VEZUR32");
  ASSERT_TRUE(d.Load());
  EXPECT_TRUE(d.canBand);
  THeadlessWindow window(12, 10);
  const std::int32_t device = GDT_setGDTInfo(window.Id(), 0);
  d.SETDRIVERNUM(device);
  GDT_setGDTActRect(device);
  std::int32_t status = -1;
  std::uint8_t flag = 0;
  d.GINIT(0, 0, 0, 0, 0, &status, &flag);
  ASSERT_EQ(status, 0);
  const auto draw = [&d] {
    d.LN(0, 0, 11, 9, 2);
    d.LN(-5, 8, 20, 1, 3);  // beyond the page at both ends
    d.LN(3, 2, 4, 7, 4);
    d.BOX(6, 1, 10, 6, 5);
    d.BAR(1, 8, 2, 9, 6);
    d.DOT(9, 4, 7);
  };
  draw();
  const std::string once = Picture(d, 12, 10);
  struct TRows {
    std::int32_t low, high;
  };
  for (const std::vector<TRows>& bands : {std::vector<TRows>{{-100, 4}, {5, 100}},
                                         std::vector<TRows>{{-100, 1}, {2, 2}, {3, 6}, {7, 100}}}) {
    d.BAR(0, 0, 11, 9, 0);
    d.BEGINDRAW();
    std::vector<std::thread> threads;
    for (const TRows& rows : bands) {
      threads.emplace_back([&d, &draw, rows] {
        d.BANDBEGIN(rows.low, rows.high);
        draw();
        d.BANDEND();
      });
    }
    for (std::thread& t : threads) t.join();
    d.ENDDRAW();
    EXPECT_EQ(Picture(d, 12, 10), once) << bands.size() << " bands";
  }
  d.GCLOSE();
  GDT_ReleaseGDTInfo(device);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Vezur32, FillsPolygonsByTheNonZeroRule) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase d("VEZUR32");
  ASSERT_TRUE(d.Load());
  EXPECT_TRUE(d.canPolygon);
  THeadlessWindow window(8, 8);
  const std::int32_t device = GDT_setGDTInfo(window.Id(), 0);
  d.SETDRIVERNUM(device);
  GDT_setGDTActRect(device);
  d.GINIT(0, 0, 0, 0, 0, nullptr, nullptr);
  // An outer square (0,0)-(8,8) and an inner one (2,2)-(6,6): going the other way round the inner
  // one is a hole; going the same way it is filled.
  const std::int32_t sizes[2] = {4, 4};
  const std::int32_t hole[16] = {0, 0, 8, 0, 8, 8, 0, 8, 2, 2, 2, 6, 6, 6, 6, 2};
  d.POLYGN(2, sizes, hole, 0, 3);
  EXPECT_EQ(Picture(d, 8, 8),
            "33333333\n"
            "33333333\n"
            "33....33\n"
            "33....33\n"
            "33....33\n"
            "33....33\n"
            "33333333\n"
            "33333333\n");
  const std::int32_t same[16] = {0, 0, 8, 0, 8, 8, 0, 8, 2, 2, 6, 2, 6, 6, 2, 6};
  d.POLYGN(2, sizes, same, 0, 4);
  EXPECT_EQ(Picture(d, 8, 8).find('3'), std::string::npos);
  d.GCLOSE();
}

}  // namespace
}  // namespace kv
