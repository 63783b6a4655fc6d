/*
 * Checks area fills pixel by pixel: entities are stored in a drawing, filled through the display
 * device, and the pixels are read back as text or as single values. The AreaFill fixture sets the
 * view to one drawing unit per pixel, so coordinates in the tests are also pixel positions. Its
 * helpers build a record, store it in style colour 3 and attach the fill colour as an attribute,
 * in that order, because attaching rewrites the stored record. Fakes take the place of the break
 * key and of the polygon splitter, and a derived fixture repeats the setup with a very wide
 * window.
 */
#include "symbols/fill/area_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/testing/path_builder.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/ports/solids.h"
#include "display/testing/display_harness.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/symbol_services.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace area_fill_test {

constexpr int kWidth = 24;
constexpr int kHeight = 16;

// Pixels row by row from the top of the window (the drawing's largest y first): "." for colour 0,
// else the colour's last hex digit.
std::string Picture(int width = kWidth, int height = kHeight) {
  // One byte for each pixel, so the buffer is exactly width times height.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(width * height));
  // The larger y is passed first, so row 0 of the buffer is y height - 1. In a window 16 high,
  // line i of the picture is y 15 - i.
  EXPECT_TRUE(DeviceGetBits(0, static_cast<std::int16_t>(height - 1), static_cast<std::int16_t>(width - 1), 0, bits));
  std::string out;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const int c = bits[static_cast<std::size_t>(row * width + x)];
      // Only the low four bits are shown: colour 243 prints as 3, just as colour 3 does. A test
      // that must tell such colours apart has to read the pixel itself.
      out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
    }
    out += '\n';
  }
  return out;
}

std::string Blank(int width = kWidth, int height = kHeight) {
  std::string out;
  for (int row = 0; row < height; ++row) out += std::string(static_cast<std::size_t>(width), '.') + "\n";
  return out;
}

// Takes the record by reference because adding an attribute changes its chain head and tail, and
// the caller needs both. A failed assertion leaves only this helper, not the test that called it.
void AddIntegerAttribute(TEntityRecord& r, const char* name, std::int16_t value) {
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrInteger);
  attribute.name = TShortString(name);
  attribute.Int = value;
  ASSERT_TRUE(AddAttribute(attribute, r.attrHead, r.attrTail));
  ASSERT_TRUE(UpdateEntity(r));
}

class AreaFill : public ::testing::Test {
 protected:
  explicit AreaFill(int width = kWidth, int height = kHeight) : h(width, height, 1) {
    // Origin and factor come before UpdateViewWindow, which works the window out from them.
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
    InstallSymbolServices();
  }
  // Works on its own copy and returns it, so callers must go on with the result: that is the
  // record holding the stored style and the attribute chain. Colour 3 differs from the usual fill
  // colour 5, so a picture shows which of the two was used. A fill of 0 adds no attribute at all,
  // which leads to the derived fill colour.
  TEntityRecord Stored(TEntityRecord r, std::int16_t fill) {
    TEntityStyle style = CurrentEntityStyle();
    style.color = 3;
    EXPECT_TRUE(AddEntity(r, style, h.layers[0]));
    if (fill != 0) AddIntegerAttribute(r, "FILLCOLR", fill);
    return r;
  }
  TEntityRecord Polyline(const std::vector<testing::TPathPoint>& points, std::int16_t fill = 5) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    // Closed by the flag, so the point list does not repeat its first point.
    r.pclos = true;
    const testing::TPathChain path = testing::BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    return Stored(r, fill);
  }
  testing::TDisplayHarness h;
};

TEST_F(AreaFill, OutlinesFillTheirGoldenPixels) {
  struct Case {
    const char* what;
    TEntityRecord entity;
    const char* golden;
  };
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = {4, 8, 0};
  line.pt2 = {18, 8, 0};
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  // With marker size 1 the side is 2 x (5 + 1) = 12.
  point.mrkpnt = {11, 7, 0};
  point.mrksiz = 1;
  const Case cases[] = {
      // The horizontal edge at y 2 is never active: its row is the two slanted edges' first span.
      // Each span leaves out the pixel at its left edge and takes the one at its right.
      {"a triangle with a horizontal edge", Polyline({{2, 2}, {14, 2}, {8, 12}}),
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       ".........5..............\n"
       "........555.............\n"
       ".......5555.............\n"
       ".......55555............\n"
       "......555555............\n"
       "......5555555...........\n"
       ".....555555555..........\n"
       "....5555555555..........\n"
       "....55555555555.........\n"
       "........................\n"
       "........................\n"},
      // Rows 3 to 12 about the line at y 8; columns from 6 (its start 4 + 1.5) to its end 18.
      {"a line as a band 10 pixels wide", Stored(line, 5),
       "........................\n"
       "........................\n"
       "........................\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "......5555555555555.....\n"
       "........................\n"
       "........................\n"
       "........................\n"},
      // A square of side 12 about (11, 7): rows 1 to 12, columns 7 to 17.
      {"a point as a square of 2 x (5 + its marker size)", Stored(point, 5),
       "........................\n"
       "........................\n"
       "........................\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       ".......55555555555......\n"
       "........................\n"},
  };
  // All three entities are already stored by now, yet each picture shows one of them:
  // FillEntityArea fills just the record it is given.
  for (const Case& c : cases) {
    // Clears the whole window, so that a failed erase in one case can't spoil the next picture.
    DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
    EXPECT_EQ(FillEntityArea(c.entity, true), kFillDone) << c.what;
    EXPECT_EQ(Picture(), c.golden) << c.what << "\n" << Picture();
    // Erasing writes colour 0 over the same pixels.
    EXPECT_EQ(FillEntityArea(c.entity, false), kFillDone) << c.what;
    EXPECT_EQ(Picture(), Blank()) << c.what;
  }
}

// Slot 243 must hold half of each component of colour 3, the entity's own colour, both in the
// program's palette and in the device's.
TEST_F(AreaFill, AnEntityWithoutAFillColourTakesADarkerSlotOfItsColour) {
  TEntityRecord square = Polyline({{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 0);
  ASSERT_EQ(square.color, 3);
  EXPECT_EQ(GetFillColour(square), 243);
  EXPECT_EQ(GetPaletteRed(243), GetPaletteRed(3) / 2);
  EXPECT_EQ(GetPaletteGreen(243), GetPaletteGreen(3) / 2);
  EXPECT_EQ(GetPaletteBlue(243), GetPaletteBlue(3) / 2);
  // The device has a palette of its own. A slot changed only in the program's table would pass the
  // checks above and still show the wrong colour.
  std::int16_t r = 0, g = 0, b = 0;
  DeviceQueryPaletteRGB(243, r, g, b);
  EXPECT_EQ(r, GetPaletteRed(243));
  EXPECT_EQ(g, GetPaletteGreen(243));
  EXPECT_EQ(b, GetPaletteBlue(243));
  FillEntityArea(square, true);
  std::vector<std::uint8_t> pixel(1);
  // Reads one pixel at the centre of the square from 2 to 6. Picture would print 243 as 3 and
  // could not tell it from the unhalved colour.
  ASSERT_TRUE(DeviceGetBits(4, 4, 4, 4, pixel));
  EXPECT_EQ(pixel[0], 243);
}

// The fill learns which colour to spare from the hatch header stored among the entity's
// attributes, so the header has to be attached and the entity rewritten before the fill runs.
TEST_F(AreaFill, AHatchedAreaKeepsItsHatchPixels) {
  TEntityRecord square = Polyline({{1, 1}, {12, 1}, {12, 12}, {1, 12}}, 5);
  THatchHeader header;
  InitHatchHeader(header);
  header.colour = 6;
  TAttributeRecord attribute;
  WriteHatchHeaderAttribute(attribute, header, true);
  ASSERT_TRUE(AddAttribute(attribute, square.attrHead, square.attrTail));
  ASSERT_TRUE(UpdateEntity(square));
  // A hatch line of colour 6 and a stray pixel of colour 7 across the square.
  for (int x = 0; x < kWidth; ++x) DeviceFillRect(static_cast<std::int16_t>(x), 6, static_cast<std::int16_t>(x), 6, 6);
  // Inside the square but in another colour than the header's, so it has to be painted over.
  DeviceFillRect(8, 9, 8, 9, 7);
  FillEntityArea(square, true);
  // The hatch colour stays; the stray pixel does not.
  EXPECT_EQ(Picture(),
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "666666666666666666666666\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "...5555555555...........\n"
       "........................\n")
      << Picture();
}

// The square fills 10 columns (3 to 12) in 11 rows (1 to 11), 110 pixels in all. Stop and skip
// leave the same pixels behind and differ only in the result handed to the caller.
TEST_F(AreaFill, TheBreakKeyStopsOrSkipsTheFill) {
  TEntityRecord square = Polyline({{1, 1}, {12, 1}, {12, 12}, {1, 12}}, 5);
  const struct {
    int answer;
    std::int16_t result;
  } cases[] = {{kBreakStop, kFillStopped}, {kBreakSkip, kFillSkipped}, {kBreakNone, kFillDone}};
  for (const auto& c : cases) {
    DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
    testing::FakeBreak breaks;
    // Answers are used in turn: the first lets the fill go on, the second is the one under test.
    // Two rows of 10 pixels are down when it takes effect, hence 20.
    breaks.breaks = {kBreakNone, c.answer};
    EXPECT_EQ(FillEntityArea(square, true), c.result) << c.answer;
    // What was filled before the break stays: two rows.
    std::size_t filled = 0;
    for (char p : Picture()) filled += p == '5';
    EXPECT_EQ(filled, c.answer == kBreakNone ? 110u : 20u) << c.answer;
  }
}

TEST_F(AreaFill, APolylineOfMoreThanAThousandPointsIsNotFilled) {
  std::vector<testing::TPathPoint> points;
  // The points stay within x 2 to 11 and y 2 to 12, well inside the window, so a fill done by
  // mistake would show in the picture.
  for (int i = 0; i < 1001; ++i) points.push_back({static_cast<float>(2 + i % 10), static_cast<float>(2 + i / 100)});
  TEntityRecord many = Polyline(points, 5);
  // Drops earlier messages, so that the list compared below holds only what this fill reports.
  h.ClearShown();
  // Passing over the entity still counts as done: the caller sees no stop or skip, and only the
  // message tells the user.
  EXPECT_EQ(FillEntityArea(many, true), kFillDone);
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2641}"});
  EXPECT_EQ(Picture(), Blank());
}

// The number of points grows with the radius but ends at 1000, which keeps a huge circle below the
// 1001 points that are refused as a polyline.
TEST_F(AreaFill, ALargeCircleHasAThousandOutlinePoints) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  const struct {
    float radius;
    int points;
  } cases[] = {{5, 7}, {1e9f, 1000}};
  for (const auto& c : cases) {
    TEntityRecord circle;
    InitEntityRecord(circle, TEntityType::circle);
    circle.Radius = c.radius;
    // A full turn in radians; the start angle keeps its initial value.
    circle.Endang = 6.2831855f;
    TEntityRecord outline;
    CurveOutlineToPolyline(ctx, circle, outline);
    EXPECT_EQ(CountPathVertices(outline.firstVertex), c.points) << c.radius;
    EXPECT_TRUE(outline.pclos);
  }
}

// Splits the polygon into the four bands around its hole, as the kernel would.
class FourBands final : public testing::TPortFake<TPolygonSplitPort> {
 public:
  bool SplitPolygonHoles(const TEntityRecord& polygon, std::vector<TEntityRecord>& faces) override {
    // Each band is x1, y1, x2, y2: below and above the hole over the full width, then left and
    // right of it. They are fixed numbers, not worked out from the polygon passed in, so they must
    // be changed together with the outer and inner corners in the test below.
    const float bands[4][4] = {{2, 2, 20, 6}, {2, 10, 20, 14}, {2, 6, 8, 10}, {14, 6, 20, 10}};
    for (const auto& b : bands) {
      // Copying the whole polygon gives each face its colour and attribute chain, from which the
      // fill colour comes.
      TEntityRecord face = polygon;
      face.npnts = 4;
      face.poly[0] = {b[0], b[1], 0};
      face.poly[1] = {b[2], b[1], 0};
      face.poly[2] = {b[2], b[3], 0};
      face.poly[3] = {b[0], b[3], 0};
      // The copy also took over the parent's hole chain; a face must be a plain outline without
      // holes.
      SetNilAddress(face.firstHole);
      SetNilAddress(face.lastHole);
      faces.push_back(face);
    }
    return true;
  }
};

TEST_F(AreaFill, APolygonWithAHoleLeavesTheHoleEmpty) {
  FourBands split;
  TEntityRecord polygon;
  InitEntityRecord(polygon, TEntityType::polygon);
  polygon.npnts = 4;
  const TVec3 outer[] = {{2, 2, 0}, {20, 2, 0}, {20, 14, 0}, {2, 14, 0}};
  std::copy(std::begin(outer), std::end(outer), polygon.poly);
  // The polygon has to be in the store before AddHoleRecord can hang a hole on it.
  polygon = Stored(polygon, 5);
  TEntityRecord hole;
  InitEntityRecord(hole, TEntityType::hole3d);
  hole.npnts = 4;
  const TVec3 inner[] = {{8, 6, 0}, {14, 6, 0}, {14, 10, 0}, {8, 10, 0}};
  std::copy(std::begin(inner), std::end(inner), hole.poly);
  ASSERT_TRUE(AddHoleRecord(polygon, hole));
  // Goes through the layers instead of handing over one entity, so the polygon has to be found in
  // the drawing and split on the way.
  FillLayers(kDrawDraw);
  const auto at = [](int x, int y) {
    std::vector<std::uint8_t> pixel(1);
    EXPECT_TRUE(DeviceGetBits(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                              static_cast<std::int16_t>(y), pixel));
    return static_cast<int>(pixel[0]);
  };
  EXPECT_EQ(at(11, 8), 0) << Picture();
  // The middle of each band: (11, 4) below the hole, (11, 12) above, (5, 8) left and (17, 8)
  // right. The hole's own middle is (11, 8).
  for (const auto& [x, y] : {std::pair{11, 4}, std::pair{11, 12}, std::pair{5, 8}, std::pair{17, 8}}) {
    EXPECT_NE(at(x, y), 0) << x << "," << y << "\n" << Picture();
  }
}

// A drawing window wider than any fixed limit of columns.
class WideAreaFill : public AreaFill {
 protected:
  WideAreaFill() : AreaFill(8000, 12) {}
};

TEST_F(WideAreaFill, AWindowEightThousandPixelsWideFillsToItsEdge) {
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  // Both ends lie far outside the window, so neither the gap at the line's start nor its end falls
  // within the columns checked.
  line.pt1 = {-50, 6, 0};
  line.pt2 = {9000, 6, 0};
  line = Stored(line, 5);
  EXPECT_EQ(FillEntityArea(line, true), kFillDone);
  std::vector<std::uint8_t> row(8000);
  // One row along the line itself, from the first column to the last. A single missed pixel at
  // either edge makes the count fall short of 8000.
  ASSERT_TRUE(DeviceGetBits(0, 6, 7999, 6, row));
  EXPECT_EQ(std::count(row.begin(), row.end(), 5), 8000);
}

}  // namespace area_fill_test
}  // namespace
}  // namespace kv
