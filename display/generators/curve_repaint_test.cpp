// A drawing of one curve or surface of each kind repainted on the device directly and through the
// display list: both give the same golden picture; and a break ends the repaint of a drawing of a
// thousand tori.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/testing/path_builder.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/testing/display_harness.h"
#include "engine/feedback/object_snap.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "geometry/curves.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// The golden picture holds 48 rows of 64 characters, one for each pixel of this size, so a change
// to either number needs a new kCurveGolden.
constexpr int kCurvePictureWidth = 64;
constexpr int kCurvePictureHeight = 48;
constexpr float kFullTurn = 6.2831855f;

// The current style goes on first and the colour, line type, width and factor are set over it, so
// for these four the picture does not depend on whatever style is current when a test runs.
TEntityRecord CurveStyled(TEntityType type, std::int16_t colour) {
  TEntityRecord r;
  InitEntityRecord(r, type);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.color = colour;
  r.linetype = 1;
  r.width = 0;
  r.factor = 8;
  return r;
}

// AddEntity takes a style beside the record. Reading that style back from the record keeps the two
// in agreement, so the values CurveStyled has set are also the ones handed over.
TEntityStyle CurveStyleOf(const TEntityRecord& r) {
  TEntityStyle style;
  SaveEntityStyle(style, r);
  return style;
}

// A tube of radius 3 round a circle of radius 7, so in plan the ring reaches from 4 to 10 units
// off its centre. Centred at x 12.2, as in the golden picture, its middle row fills columns 2 to 8
// and 16 to 22.
TEntityRecord TorusAt(float x, float y, std::int16_t colour) {
  TEntityRecord torus = CurveStyled(TEntityType::torus3d, colour);
  torus.modmat = MakeTranslation(x, y, 0);
  torus.rad1 = 7;
  torus.rad2 = 3;
  torus.bang1 = 0;
  torus.eang1 = kFullTurn;
  torus.bang2 = 0;
  torus.eang2 = kFullTurn;
  torus.division1 = 24;
  torus.division2 = 12;
  return torus;
}

// Centres lie off the pixel grid: stations at multiples of 30 degrees on whole radii land on half
// pixels, which the direct path and the list's own mapping round apart.
// Bezier curve (1), B-spline (2), torus (3), dome (4), Bezier surface (5), surface of revolution (6).
std::vector<TEntityRecord> AddCurveDrawing(testing::TDrawingFixture& d) {
  // Callers index the returned vector, the engine test taking the B-spline as [1] and the torus as
  // [2], so a new entity belongs at the end.
  std::vector<TEntityRecord> all;
  TEntityRecord bezier = CurveStyled(TEntityType::bezier, 1);
  bezier.num = 4;
  const TVec3 bezierPoints[] = {{2, 2, 0}, {8, 20, 0}, {14, -10, 0}, {20, 10, 0}};
  std::copy(std::begin(bezierPoints), std::end(bezierPoints), bezier.control);
  all.push_back(bezier);
  TEntityRecord spline = CurveStyled(TEntityType::bSpline, 2);
  spline.num = 5;
  spline.ordr = 3;
  const TVec3 splinePoints[] = {{24, 2, 0}, {30, 14, 0}, {36, 2, 0}, {42, 14, 0}, {44, 4, 0}};
  std::copy(std::begin(splinePoints), std::end(splinePoints), spline.control);
  all.push_back(spline);
  all.push_back(TorusAt(12.2f, 32.2f, 3));
  // The first sweep is a full turn and the second a quarter turn, which makes half a sphere. In
  // plan it shows as a full disc of radius 9, columns 24 to 42 of the golden picture.
  TEntityRecord dome = CurveStyled(TEntityType::dome3d, 4);
  dome.modmat = MakeTranslation(33.2f, 32.2f, 0);
  dome.rad = 9;
  dome.bang1 = 0;
  dome.eang1 = kFullTurn;
  dome.bang2 = 0;
  dome.eang2 = 1.5707964f;
  dome.division1 = 12;
  dome.division2 = 16;
  all.push_back(dome);
  // Each row of control points is shifted one unit right of the row below, so the patch leans: its
  // corners are (48, 2) and (63, 14), the latter in the last column. The 3 and 4 divisions show as
  // four lines along x and five across them. The raised second row changes z alone and so leaves
  // no trace in plan.
  TEntityRecord patch = CurveStyled(TEntityType::bezsurf, 5);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) patch.bez[i][j] = TVec3{48.f + 4.f * j + i, 2.f + 4.f * i, (i == 1) ? 6.f : 0.f};
  }
  patch.sdiv = 3;
  patch.tdiv = 4;
  all.push_back(patch);
  // Each entity a group of its own, as each command leaves it.
  for (TEntityRecord& r : all) {
    // The loop runs over references, so the address the record gets on being added reaches the
    // returned vector, where the engine test compares it with what a filter finds.
    EXPECT_TRUE(AddEntity(r, CurveStyleOf(r), d.layers[0]));
    CloseLayerGroup(d.layers[0]);
  }

  // The profile has to exist before this record can name its first and last vertex. The record
  // joins the vector after AddEntity, so that the returned copy carries its address too.
  TEntityRecord revolution = CurveStyled(TEntityType::revsurf, 6);
  const testing::TPathChain profile = testing::BuildPath({{4, 0}, {8, 4, 0.5f}, {3, 10}});
  revolution.modmat = MakeTranslation(53.2f, 34.2f, 0);
  revolution.firstVertex = profile.head;
  revolution.lastVertex = profile.tail;
  revolution.bang = 0;
  revolution.eang = kFullTurn;
  revolution.division1 = 16;
  revolution.division2 = 16;
  revolution.typ = 0;
  EXPECT_TRUE(AddEntity(revolution, CurveStyleOf(revolution), d.layers[0]));
  CloseLayerGroup(d.layers[0]);
  all.push_back(revolution);
  return all;
}

// The parameter is passed on to the harness and switches the display list on or off. The harness
// is a member, so it is built before the constructor body touches the zoom table.
struct CurveRepaint : ::testing::TestWithParam<bool> {
  testing::TDisplayHarness h{kCurvePictureWidth, kCurvePictureHeight, 1, GetParam()};
  CurveRepaint() {
    // Origin (0, 0) and factor 1 make one drawing unit one pixel, so coordinates can be read off
    // the golden picture: the B-spline starts at (24, 2), column 24 of the third row from the
    // bottom.
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
  }
  static std::string Picture() {
    // One byte for each pixel, zero at the start. A failed read is reported but does not end the
    // test, and the comparison then runs on whatever the buffer holds.
    std::vector<std::uint8_t> bits(kCurvePictureWidth * kCurvePictureHeight);
    EXPECT_TRUE(DeviceGetBits(0, kCurvePictureHeight - 1, kCurvePictureWidth - 1, 0, bits));
    std::string out;
    for (int row = 0; row < kCurvePictureHeight; ++row) {
      for (int x = 0; x < kCurvePictureWidth; ++x) {
        const int c = bits[static_cast<std::size_t>(row * kCurvePictureWidth + x)];
        // The test for 0 comes before the mask, so a colour such as 16 prints as "0" and cannot
        // pass for background.
        out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
      }
      out += '\n';
    }
    return out;
  }
};

// Rows from the top: "." for colour 0, else the colour's digit (see AddCurveDrawing).
constexpr const char* kCurveGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    ".........33333333.................................6666666.......\n"
    ".......33333333333..............4444............6666.6.6666.....\n"
    "......3.33333.333.3..........44444.4444........666.6666666.6....\n"
    ".....3.33.33333333.3........444.444..4.4.......6666666666.6.6...\n"
    "....3.3..3.3333.3.3.3.....444.44.4.44.4.4.....6666..6666.6666...\n"
    "....33.333333.33.3.3.3...4.4.44..4..44.4.4....666.66666.6.6666..\n"
    "...3.33.3.33333.3.3333...444.4.4.444..4.44....6.6666...6.66666..\n"
    "...333.3.3.....3.33.333..44.44.444.4..4444...666.66.....66.6.6..\n"
    "...3333333......3333333.44..4.4.444.44.4.44..666666.....666666..\n"
    "..3333.33.......3.333.3.44.4..4444444...444..66.666.....6666.6..\n"
    "..3333333.......3333333.4444444444444444444...666.66...6.66666..\n"
    "...333.33.......3333.33.44.4..444444.4..4.4...66.66666666..666..\n"
    "...3333333......3.33333..44.4.4.444.44.4.44...66.6.66666.6666...\n"
    "...3.333.33...33.33.333..44.44.44444..44.4.....66.66.6.66.666...\n"
    "....33.33.33333.3.3333...444.44..4..444.44.....66666666.6666....\n"
    "....3.33.3333333.3.3.3....44..44.4.44..44........666666666......\n"
    ".....33.333.3.33333.3......444..444..44.4...........666.........\n"
    ".....3.33.3333333.33........444..4.444.4........................\n"
    "......333333333.33...........444444.444.........................\n"
    ".........3333333...............44444............................\n"
    "...........333..................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "...................................................5555555555555\n"
    "...................................................5..5..5..5..5\n"
    "...................................................5..5..5..5..5\n"
    "..................................................5..5..5..5..5.\n"
    "....................1.........22........222.......5555555555555.\n"
    "....................1........2..2.......2.2.......5..5..5..5..5.\n"
    "......11...........1........2....2.....2...2......5..5..5..5..5.\n"
    ".....1..11.........1.......2.....2.....2....2....5..5..5..5..5..\n"
    "....1.....1........1......2.......2...2.....2....5555555555555..\n"
    "....1......1......1......2.........222......2....5..5..5..5..5..\n"
    "...1........11...1.......2..................2....5..5..5..5..5..\n"
    "...1..........111.......2.......................5..5..5..5..5...\n"
    "..1.....................2.......................5555555555555...\n"
    "................................................................\n"
    "................................................................\n";

// Both parameter values are compared with the same string, so a pass in both runs also proves that
// the direct path and the display list agree pixel for pixel.
TEST_P(CurveRepaint, EveryCurveAndSurfaceDrawsTheGoldenPicture) {
  AddCurveDrawing(h);
  RepaintDrawing(1);
  EXPECT_EQ(Picture(), kCurveGolden);
}

// Answers the polls from a script, then 0.
class CurveScriptedBreaks final : public testing::TPortFake<TBreakPort> {
 public:
  // Polls go on being counted after the script has run out. That is what lets the test notice a
  // repaint that asks again after the break.
  int CheckBreak() override { return polls < script.size() ? script[polls++] : (++polls, kBreakNone); }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  std::vector<int> script;
  std::size_t polls = 0;
};

TEST_P(CurveRepaint, ABreakEndsTheRepaintOfAThousandTori) {
  for (int i = 0; i < 1000; ++i) {
    // The centres fill a grid 40 wide, one unit apart: torus 41 stands at (1, 1) and the last,
    // 999, at (39, 24). All centres are inside the picture.
    TEntityRecord torus = TorusAt(static_cast<float>(i % 40), static_cast<float>(i / 40), 3);
    ASSERT_TRUE(AddEntity(torus, CurveStyleOf(torus), h.layers[0]));
  }
  // Nothing passes this object to the repaint; it takes the place of the break port through its
  // TPortFake base, so it must be built before RepaintDrawing.
  CurveScriptedBreaks breaks;
  // Five polls are answered with 0 and the sixth stops the repaint. A seventh poll would raise the
  // count above the script's size, and fewer than six would mean the break was never delivered.
  breaks.script = {0, 0, 0, 0, 0, kBreakStop};
  RepaintDrawing(1);
  // The polls of the first torus's rings and the repaint's own: nothing after the break.
  EXPECT_EQ(breaks.polls, breaks.script.size());
}

std::vector<std::uint32_t> CurveWalk(TEntityFilter filter) {
  std::vector<std::uint32_t> out;
  TEntityRecord r;
  // The walk ends at the first address that cannot be read, so a filter that finds nothing gives
  // an empty vector. NextFilteredEntity continues from the record just read, which is why r must
  // not be changed in the loop.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    out.push_back(AddressKey(a));
  }
  return out;
}

// Through the engine: the interactive pick (1136) takes the B-spline clicked between its control
// points, a window round the torus selects the torus alone, and the end-point snap near the
// B-spline's fourth control point lands on it.
TEST_P(CurveRepaint, TheEnginesPickWindowAndSnapFindTheCurves) {
  const std::vector<TEntityRecord> drawn = AddCurveDrawing(h);
  const TEntityRecord& spline = drawn[1];
  const TEntityRecord& torus = drawn[2];
  RepaintDrawing(1);
  RegisterSelectionModes();
  // In plan a curve is as near as its nearest control point: the point clicked on the curve lies
  // three units from (36, 2).
  DrawingSettings().SetShort(kPickApertureAt, 4);
  SetWindowShape(kWindowShapeRectangle);
  DrawingSettings().SetSelectionKind(1);
  TEntityFilter filter;
  // The request keeps pointers to the filter and the polygon buffer, so both must outlive each Run
  // that uses the block.
  TSelectionPolygon buffer{};
  TSelectionRequest block;
  block.prompt = TShortString(" k posunutí");
  block.filter = &filter;
  block.polygon = &buffer;
  // Parameter 1.5 gives the point (36, 5) on the curve. Its nearest control point, (36, 2), is 3
  // units away, inside the aperture of 4; an aperture below 3 would miss.
  const TVec3 between = BSplinePoint(spline.control, spline.num, spline.ordr, 1.5);
  // Keys and points are put in the queue before Run, which then plays them in this order: the
  // function key first, then the click.
  h.Key(FunctionKeyCode(1));
  h.Point(between.x, between.y);
  h.Run(kPickSelectionMode, &block);
  ASSERT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  ASSERT_EQ(block.resultKind, kSelectionMade);
  EXPECT_EQ(CurveWalk(filter), std::vector<std::uint32_t>{AddressKey(spline.addr)});

  // A fresh filter takes the place of the first in the same request, so the earlier pick of the
  // B-spline cannot show up in the window's result.
  TEntityFilter window;
  block.filter = &window;
  h.Key(FunctionKeyCode(3));
  // The window from (1, 21) to (23, 44) holds the whole torus, which spans 2.2 to 22.2 in x and
  // 22.2 to 42.2 in y. The dome begins at x 24.2 and the Bezier curve's highest control point has
  // y 20, so both stay outside.
  h.Point(1, 21);
  h.Point(23, 44);
  h.Run(kPickSelectionMode, &block);
  ASSERT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  ASSERT_EQ(block.resultKind, kSelectionMade);
  EXPECT_EQ(CurveWalk(window), std::vector<std::uint32_t>{AddressKey(torus.addr)});

  DrawingSettings().SetShort(snap_at::kAperture, 3);
  DrawingSettings().SetWord(snap_at::kKinds, static_cast<std::uint16_t>(1u << kSnapEndPoint));
  // The start point is 0.6 and 0.8 units off the control point (42, 14), a distance of 1 and so
  // within the aperture of 3. ObjectSnap overwrites p, and the exact comparison below requires the
  // control point itself, not a place near it.
  TVec3 p{41.4f, 13.2f, 0};
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_EQ(p.x, spline.control[3].x);
  EXPECT_EQ(p.y, spline.control[3].y);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheDisplayList, CurveRepaint, ::testing::Bool());

}  // namespace
}  // namespace kv
